# Two commands matter: `make run` and `make test`. Both install what is missing, then build.
# Qt Charts' CMake package asks for Qt OpenGL's, which Debian ships apart (libqt6opengl6-dev).
PACKAGES := cmake g++ make pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libsqlcipher-dev libsodium-dev \
            libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk qt6-translations-l10n \
            desktop-file-utils appstream dpkg-dev file libxlsxwriter-dev libzip-dev poppler-utils unzip \
            lintian shared-mime-info lld postgresql-15 libpq-dev
BUILD_DIR := build
BUILD_TYPE ?= RelWithDebInfo
JOBS := $(shell nproc 2>/dev/null || echo 2)
# Every compiler warning is an error, for make run as for make test (and so CI): one set of flags,
# so switching between the two never rebuilds everything. WERROR=OFF for another compiler.
WERROR ?= ON

.PHONY: deps configure build run test bench screenshots deb clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

# Line tables only (-g1): a crash still shows file and line, at a fraction of the size and time.
DEBUG_FLAGS ?= -O2 -g1 -DNDEBUG

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVESTAMOR_WERROR=$(WERROR) \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(DEBUG_FLAGS)"

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The program runs from app/, where its ledger vestamor.db lives beside it. Nothing here ever
# removes or overwrites that file.
run: build
	mkdir -p app
	cp $(BUILD_DIR)/vestamor app/vestamor
	./app/vestamor

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 900

bench: deps
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DVESTAMOR_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR)-bench -j$(JOBS)
	@echo "Benchmarks are in $(BUILD_DIR)-bench/bench/"

# A Debian package (build-deb/vestamor_<version>_<arch>.deb) of what cmake --install puts in /usr.
# Only the program is built (cpack's install builds nothing, see CMAKE_SKIP_INSTALL_ALL_DEPENDENCY);
# the package test (ctest -R package_deb) runs lintian on it.
deb: deps
	cmake -S . -B $(BUILD_DIR)-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(BUILD_DIR)-deb -j$(JOBS) --target vestamor
	cd $(BUILD_DIR)-deb && cpack -G DEB
	@ls $(BUILD_DIR)-deb/*.deb

screenshots: build
	cmake --build $(BUILD_DIR) --target screenshots

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench

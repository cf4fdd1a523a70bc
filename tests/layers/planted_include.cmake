# A ledger core file that includes a shared control (upwards) and a reports core header
# (sideways) beside its own: the layer check names exactly those two, and passes the file once
# they are gone. Run with -DMODULE=<LayerCheck.cmake> -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.20)
include(${MODULE})
set(file "${WORK}/ledger/fina_edit.cpp")
file(WRITE "${file}" "#include \"ledger/fina_intf.h\"\n#include \"widgets/data_grid.h\"\n#include \"data/database.h\"\n#include \"reports/fina_find.h\"\n#include <QString>\n")
vestamor_find_wrong_includes(wrong FILES "${file}" ALLOWED common data ledger)
list(LENGTH wrong count)
if(NOT count EQUAL 2 OR NOT wrong MATCHES "widgets/data_grid.h" OR NOT wrong MATCHES "reports/fina_find.h")
  message(FATAL_ERROR "the planted includes were not both refused: ${wrong}")
endif()
file(WRITE "${file}" "#include \"ledger/fina_intf.h\"\n#include \"data/database.h\"\n")
vestamor_find_wrong_includes(wrong FILES "${file}" ALLOWED common data ledger)
if(wrong)
  message(FATAL_ERROR "an include within the layers was refused: ${wrong}")
endif()


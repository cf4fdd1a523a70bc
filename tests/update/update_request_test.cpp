/*
 * Checks which VESTAMOR_SITE values give an update URL. Only a non-blank http or https base, with
 * the scheme in any case, gives one; blanks and a trailing slash are trimmed before
 * "/soft/update.php?softno=2002" is added. Anything else gives an empty string, which means no
 * request is sent.
 */
#include "qstring_print.h"
#include "update/update_worker.h"

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

TEST(UpdateRequestUrl, BuiltOnlyOnAWebBaseAddress) {
    struct Case {
        const char* site;  // null: unset
        const char* url;   // empty: nothing is sent
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"  ", ""},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/soft/update.php?softno=2002"},
        {" http://127.0.0.1:8080/ ", "http://127.0.0.1:8080/soft/update.php?softno=2002"},
        {"https://updates.example.test/base", "https://updates.example.test/base/soft/update.php?softno=2002"},
        {"HTTP://127.0.0.1", "HTTP://127.0.0.1/soft/update.php?softno=2002"},
        {"file:///etc", ""},
        {"ftp://127.0.0.1", ""},
        {"127.0.0.1:8080", ""},
        {"http://", ""},
    };
    // The variable is process-wide, so its value is saved here and written back after the loop for
    // the tests that follow.
    const QByteArray saved = qgetenv("VESTAMOR_SITE");
    for (const Case& c : cases) {
        if (c.site)
            qputenv("VESTAMOR_SITE", c.site);
        else
            qunsetenv("VESTAMOR_SITE");
        EXPECT_EQ(UpdateRequestUrl(), QString::fromUtf8(c.url)) << (c.site ? c.site : "unset");
    }
    qputenv("VESTAMOR_SITE", saved);
}

}  // namespace

// Translation tables: which language file a language opens, and that no
// language, link or path reaches a file outside the folder.

#include "platform/trans.h"
#include "tests/support/proc_root.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(Translations, LanguagesOpenOnlyFilesOfTheirFolder)
{
    // Files go under the fake device root, and dev.path gives the host location of a device path,
    // so the links below point where trans_init looks.
    const nvrtest::DeviceRoot &dev = proc_root();
    dev.write_file(TRANS_DIR "/en.txt", "1=Hello\n");
    dev.write_file(TRANS_DIR "/de.txt", "# German\n1=Hallo\n");
    dev.write_file("/opt/app/secret.txt", "1=Secret\n");
    // Three links: at.txt names de.txt inside the folder and must open German; out.txt points to
    // an absolute path outside the folder and up.txt climbs out with '..', and both must end on
    // the English text, never the secret one.
    ASSERT_EQ(symlink("de.txt", dev.path(TRANS_DIR "/at.txt").c_str()), 0);
    ASSERT_EQ(symlink(dev.path("/opt/app/secret.txt").c_str(), dev.path(TRANS_DIR "/out.txt").c_str()), 0);
    ASSERT_EQ(symlink("../secret.txt", dev.path(TRANS_DIR "/up.txt").c_str()), 0);
    struct Case {
        const char *language;
        int result;
        const char *name;
    };
    const Case cases[] = {
        {"en", 0, "Hello"},  {"de", 0, "Hallo"},     {"de-AT", 0, "Hallo"}, {"xx", 0, "Hello"}, {"at", 0, "Hallo"},
        {"out", 0, "Hello"}, {"up", 0, "Hello"},     {"../secret", -1, ""}, {"..", -1, ""},     {".", -1, ""},
        {"", -1, ""},        {"..\\secret", -1, ""}, {"a/b", -1, ""},       {"x..y", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // Names holding a separator, dots, a backslash or nothing fail with -1 and leave the text
        // empty; unknown or outside-reaching names still return 0 on English, and de-AT falls back
        // to de.
        EXPECT_EQ(trans_init(c.language), c.result);
        char text[32];
        trans_get_value(1, text, sizeof text);
        EXPECT_STREQ(text, c.name);
    }
    EXPECT_EQ(trans_init(nullptr), -1);
    trans_deinit();
}

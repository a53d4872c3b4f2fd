/*
 * Checks how the [MQTT] section of a configuration file becomes an MqttSettings. Each test writes
 * real files into a temporary folder, loads them with loadMqttSettings and compares the resulting
 * fields, or expects errInvalidProperty with a text that leads back to the entry at fault. The
 * tests share no state, and no broker is contacted.
 */
#include "common/quvtest.h"
#include "mqtt/mqttsettings.h"

namespace quv::mqtt {
namespace {

using quv::test::TempFolder;

TEST(MqttSettings, AMissingSectionGivesTheDefaults)
{
    TempFolder folder;
    const auto file = folder.write("quvdiag.conf", "[Platform]\nLanguage=en\n");
    const MqttSettings s = loadMqttSettings(file);
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, 1883);
    EXPECT_EQ(s.cell, "cell");
    EXPECT_EQ(s.clientId, "quvdiag-cell");
    EXPECT_TRUE(s.caFile.empty());
    EXPECT_TRUE(s.user.empty());
    EXPECT_TRUE(s.password.empty());
}

TEST(MqttSettings, ReadsEveryKeyPathsBesideTheFileAndThePasswordFromItsFile)
{
    TempFolder folder;
    // The " ;" and the second line are bait: the same " ;" starts a remark after Host below, but
    // here it belongs to the password, while the CRLF and what follows it do not.
    folder.write("secret", "s3cr3t ;not a remark\r\nsecond line\n");
    // The file lies in etc, one level below the secret, so a relative path resolved against
    // anything but the file's own folder would show: ca.pem becomes etc/ca.pem and ../secret
    // climbs back out. The absolute CertFile stays as written.
    const auto file = folder.write("etc/quvdiag.conf",
                                   "[MQTT]\nHost=broker.plant ; the plant's\nPort=8883\nCell=hall2-cell5\n"
                                   "ClientId=qd-5\nCAFile=ca.pem\nCertFile=/abs/c.pem\nKeyFile=k.pem\nUser=cell5\n"
                                   "PasswordFile=../secret\n");
    const MqttSettings s = loadMqttSettings(file);
    EXPECT_EQ(s.host, "broker.plant");
    EXPECT_EQ(s.port, 8883);
    EXPECT_EQ(s.cell, "hall2-cell5");
    EXPECT_EQ(s.clientId, "qd-5");
    EXPECT_EQ(s.caFile, folder.path() / "etc/ca.pem");
    EXPECT_EQ(s.certFile, "/abs/c.pem");
    EXPECT_EQ(s.keyFile, folder.path() / "etc/k.pem");
    EXPECT_EQ(s.user, "cell5");
    // The password is the file's first line as it stands.
    EXPECT_EQ(s.password, "s3cr3t ;not a remark");
}

TEST(MqttSettings, ValuesItCannotTakeFailNamingTheKey)
{
    // Ports 0 and 65536 lie just outside the range 1 to 65535. The cell becomes one level of an
    // MQTT topic, so the separator / and the wildcards + and # cannot be in it. A certificate
    // without its key is refused, and so is a key without its certificate.
    const struct {
        const char* lines;
        const char* key;
    } cases[] = {
        {"Port=0", "Port="},         {"Port=65536", "Port="},      {"Port=18x", "Port="},
        {"Cell=a/b", "Cell="},       {"Cell=a+", "Cell="},         {"Cell=#", "Cell="},
        {"CertFile=c.pem", "CertFile="}, {"KeyFile=k.pem", "KeyFile="}, {"PasswordFile=missing", "PasswordFile="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TempFolder folder;
        const auto file = folder.write("quvdiag.conf", std::string("[MQTT]\n") + c.lines + "\n");
        EXPECT_TRUE(quv::test::failsWith([&] { loadMqttSettings(file); }, errInvalidProperty,
                                         ::testing::AllOf(::testing::HasSubstr(c.key), ::testing::HasSubstr(file.string()))));
    }
}

// A cell name is at most 64 bytes. A longer one is refused naming its length; the failure shows
// only its first 64 bytes, cut where a character starts.
TEST(MqttSettings, ACellOfMoreThan64BytesIsRefusedAndNotRepeatedWhole)
{
    std::string umlauts;  // "ü" is two bytes
    for (int i = 0; i < 32; ++i) umlauts += "\u00fc";
    TempFolder folder;
    // Each call writes the same quvdiag.conf, so a load must come before the next call.
    const auto settingsWith = [&](const std::string& cell) { return folder.write("quvdiag.conf", "[MQTT]\nCell=" + cell + "\n"); };
    EXPECT_EQ(loadMqttSettings(settingsWith(std::string(64, 'c'))).cell, std::string(64, 'c'));
    EXPECT_EQ(loadMqttSettings(settingsWith(umlauts)).cell, umlauts);
    // In the second case x and 31 umlauts make 63 bytes; byte 64 would be the first half of the
    // next umlaut, so the cut falls back to 63, which is x and 62 bytes of umlauts.
    const struct {
        std::string cell;
        std::string shown;
    } cases[] = {
        {std::string(65, 'c'), std::string(64, 'c') + "... (65 bytes)"},
        {"x" + umlauts, "x" + umlauts.substr(0, 62) + "... (65 bytes)"},
        {std::string(3000, 'c'), std::string(64, 'c') + "... (3000 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.size());
        const auto file = settingsWith(c.cell);
        const std::string shown = "Cell=" + c.shown + " (the cell name has " + std::to_string(c.cell.size()) +
                                  " bytes, more than 64) in " + file.string();
        EXPECT_TRUE(quv::test::failsWith([&] { loadMqttSettings(file); }, errInvalidProperty,
                                         ::testing::AllOf(::testing::HasSubstr(shown), ::testing::Not(::testing::HasSubstr(c.cell)))));
    }
}

}  // namespace
}  // namespace quv::mqtt

/*
 * Loads a settings file once and answers the keys of one section from the bytes held in memory.
 * value() looks its key up anew on each call and cuts the remark, and path() builds on it. An
 * absent key and an unreadable file both come out as empty, while badValue() ends in a throw.
 */
#include "mqtt/settingsfile_p.h"

#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::mqtt::detail {
namespace fs = std::filesystem;

namespace {

// A remark after a blank and ';' is cut, as in the [Platform] section.
std::string withoutRemark(const std::string& value)
{
    std::string_view v = trimBlanks(value);
    // Starts at 1 because the ';' needs a blank before it: "a;b" stays whole, "a ;b" gives "a".
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] == ';' && (v[i - 1] == ' ' || v[i - 1] == '\t')) return std::string(trimBlanks(v.substr(0, i)));
    if (!v.empty() && v.front() == ';') return {};
    return std::string(v);
}

}  // namespace

// The folder is made absolute here, so a later change of the working directory does not move the
// paths.
SettingsSection::SettingsSection(const fs::path& settingsFile, std::string section)
    : file_(settingsFile), folder_(fs::absolute(settingsFile).parent_path().lexically_normal()), section_(std::move(section))
{
    if (!platform::readFileQuietly(settingsFile, platform::limits::kSettings, bytes_)) bytes_.clear();
}

std::string SettingsSection::value(std::string_view key) const
{
    const platform::Codec utf8 = platform::Codec::byName("utf-8");
    return withoutRemark(platform::iniTextValue(bytes_, section_, key, utf8).value_or(std::string()));
}

fs::path SettingsSection::path(std::string_view key) const
{
    const std::string v = value(key);
    if (v.empty()) return {};
    const fs::path p(v);
    return (p.is_absolute() ? p : folder_ / p).lexically_normal();
}

void SettingsSection::badValue(const std::string& key, const std::string& shown) const
{
    throw Failure(errInvalidProperty, standardDescription(errInvalidProperty) + ": " + key + "=" + shown + " in " +
                                          file_.string());
}

}  // namespace quv::mqtt::detail

#pragma once
// The host tests' cell: a copy of the example cell, so that a test may change it, with the
// platform and the language catalogues pointing at it.
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/temp_folder.h"
#include "platform/platform.h"

namespace quv::test {

// A copy of the example cell, so that the tests may change it; the platform points at it.
class Cell {
public:
    explicit Cell(const std::string& language = "en")
    {
        std::filesystem::copy(std::filesystem::path(QUVDIAG_SOURCE_DIR) / "examples" / "cell", root.path(), std::filesystem::copy_options::recursive);
        // The window's remembered layout goes to a folder of the test, never to the user's.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(root.path().string()));
        std::ofstream(conf(), std::ios::trunc) << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=" << language
                                               << "\nCatalogues="
                                               << (std::filesystem::path(QUVDIAG_SOURCE_DIR) / "data" / "lang").string()
                                               << "\nCodec=windows-1252\n";
        auto settings = platform::loadPlatformSettings(conf());
        platform::installLanguage(settings);
        platform::install(std::make_unique<platform::Platform>(settings));
    }
    std::filesystem::path conf() const { return root.path() / "quvdiag.conf"; }
    std::filesystem::path file(const std::string& relative) const { return root.path() / relative; }

    TempFolder root{"quvdiag-host-test"};
};

}  // namespace quv::test

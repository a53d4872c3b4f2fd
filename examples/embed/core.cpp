// A program against the core alone, without Qt and without CMake: built with pkg-config,
//
//   c++ -std=c++20 core.cpp $(pkg-config --cflags --libs quvdiag)
//
// It reads the platform settings (the file named, else the ones the core finds itself),
// installs the language and prints a text and where the catalogues were found. Exit status 0
// when the text came from a catalogue.
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/settings.h"
#include "support/failure.h"
#include "support/language.h"

int main(int argc, char** argv)
{
    try {
        std::optional<std::filesystem::path> file;
        if (argc > 1) file = argv[1];
        auto settings = quv::platform::loadPlatformSettings(file);
        quv::platform::installLanguage(settings);
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
        const std::string text = quv::GetDBString("QuvDiagDrives");
        std::printf("catalogues %s, language %s: QuvDiagDrives = \"%s\"\n", settings.catalogues.c_str(),
                    settings.language.c_str(), text.c_str());
        return text != "QuvDiagDrives" ? 0 : 1;
    } catch (const quv::Failure& f) {
        std::fprintf(stderr, "core: %s (%d)\n", f.description().c_str(), static_cast<int>(f.number()));
        return 1;
    }
}

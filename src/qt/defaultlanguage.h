#pragma once
// The texts of a widget whose host installed no language: a display without them would start,
// draw nothing and tell no one why.

namespace quv::qt {

// When no language library is installed, installs the installation's default one: the
// catalogue of the current platform settings' Language in their Catalogues folder, and says so
// on standard error. When that cannot be installed either, says why on standard error and
// passes the failure on (53 for a catalogue that is not there). Nothing when one is installed.
void installDefaultLanguage();

}  // namespace quv::qt

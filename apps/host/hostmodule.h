#pragma once
// The operator program's modules: the parts whose libraries a plain start does without, each a
// shared library exporting one table of entry points (mqttside.h, historianside.h), loaded at
// its first use from the installation's private library folder, or from beside the program in
// a build tree. A module is never closed again: what it made lives until the program ends.
namespace quv::host {

// The function the module file exports under symbol; what names the part in a failure. Fails
// (quv::Failure, 48) when the file cannot be loaded or lacks the symbol.
void* hostModuleSymbol(const char* file, const char* symbol, const char* what);
// Fails (quv::Failure, 48) unless a table of file comes from a build of this version: one of
// another may see the program's classes laid out otherwise.
void checkHostModuleVersion(const char* version, const char* file, const char* what);

// The table of the module file, which exports it as symbol: a function without arguments.
template <class Table>
const Table& loadHostModule(const char* file, const char* symbol, const char* what)
{
    const auto entry = reinterpret_cast<const Table* (*)() noexcept>(hostModuleSymbol(file, symbol, what));
    const Table* table = entry();
    checkHostModuleVersion(table ? table->version : nullptr, file, what);
    return *table;
}

}  // namespace quv::host

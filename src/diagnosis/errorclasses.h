#pragma once
// The language keys of the error classes: an error row reads the class text, one space and the
// error number, and its description is found by matching the class text again.
#include <string_view>

namespace quv {

inline constexpr std::string_view kErrClassCom = "QuvDiagErrCom";
inline constexpr std::string_view kErrClassGlob = "QuvDiagErrGlob";
inline constexpr std::string_view kErrClassOut = "QuvDiagErrOut";
inline constexpr std::string_view kErrClassQuer = "QuvDiagErrQuer";
inline constexpr std::string_view kErrClass2CH = "QuvDiagErr2CH";
// The text of the only row when nothing is pending; it carries no number.
inline constexpr std::string_view kErrClassNoError = "QuvDiagErrNoError";

}  // namespace quv

// The one error type of the program and the catalogue of numbers it raises.
// Every module reports failure by throwing platform::Error; a handler decides by
// Number() and passes anything else on with `throw;`, which keeps all five properties.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The catalogue numbers the program raises or tests.
namespace ErrorNumber {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIOError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int CancelSelected = 32755;
}  // namespace ErrorNumber

// Source() names what the error concerns: for a file error, the path as the caller gave it.
class Error : public std::exception {
 public:
  Error(int number, std::string source, std::string description, std::string helpFile = {},
        int helpContext = 0);

  int Number() const noexcept { return number_; }
  const std::string& Source() const noexcept { return source_; }
  const std::string& Description() const noexcept { return description_; }
  const std::string& HelpFile() const noexcept { return helpFile_; }
  int HelpContext() const noexcept { return helpContext_; }

  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int number_;
  std::string source_;
  std::string description_;
  std::string helpFile_;
  int helpContext_;
};

// The catalogue's description of `number`; "Application-defined or object-defined error"
// for a number the catalogue does not hold.
std::string_view DescriptionOf(int number);

// Throws Error with `number`, its catalogue description and `source`.
[[noreturn]] void Raise(int number, std::string source);

// Throws Error with `number` and `source`, and a description that says more than the
// catalogue's.
[[noreturn]] void Raise(int number, std::string source, std::string description);

// The catalogue number closest to an operating-system failure (an errno value).
int NumberForSystemError(int errnoValue);

// Throws the catalogue error closest to an operating-system failure.
[[noreturn]] void RaiseSystemError(int errnoValue, std::string source);

#ifdef _WIN32
// The errno value closest to a Windows error (GetLastError()). A file that another program
// holds without sharing it is locked, which is EACCES, as for a read-only one.
int ErrnoForWindowsError(unsigned long windowsError);
#endif

// The same for a failure reported as an error code (as std::filesystem reports them).
[[noreturn]] void RaiseSystemError(const std::error_code& error, std::string source);

// Inside a handler: true when what it handles is a shortage of memory, std::bad_alloc or
// error 7.
bool HandlingShortOfMemory();

}  // namespace platform

/*
 * Turns catalogue numbers and operating-system failures into thrown Error objects. Both forms of
 * RaiseSystemError end in the same errno table: an error code is first reduced to an errno value,
 * that value to a catalogue number, and Raise adds the number's fixed description.
 * HandlingShortOfMemory works the other way, classifying an exception already in flight.
 */
#include "platform/Error.h"

#include <cerrno>
#include <new>
#include <utility>

namespace platform {

Error::Error(int number, std::string source, std::string description, std::string helpFile,
             int helpContext)
    : number_(number),
      source_(std::move(source)),
      description_(std::move(description)),
      helpFile_(std::move(helpFile)),
      helpContext_(helpContext) {}

// The views refer to string literals, so they stay valid for the whole run; Raise copies the text
// into the Error.
std::string_view DescriptionOf(int number) {
  switch (number) {
    case ErrorNumber::InvalidProcedureCall: return "Invalid procedure call or argument";
    case ErrorNumber::Overflow: return "Overflow";
    case ErrorNumber::OutOfMemory: return "Out of memory";
    case ErrorNumber::SubscriptOutOfRange: return "Subscript out of range";
    case ErrorNumber::BadFileNameOrNumber: return "Bad file name or number";
    case ErrorNumber::FileNotFound: return "File not found";
    case ErrorNumber::DeviceIOError: return "Device I/O error";
    case ErrorNumber::DiskFull: return "Disk full";
    case ErrorNumber::PermissionDenied: return "Permission denied";
    case ErrorNumber::PathFileAccessError: return "Path/File access error";
    case ErrorNumber::PathNotFound: return "Path not found";
    case ErrorNumber::CancelSelected: return "Cancel was selected.";
    default: return "Application-defined or object-defined error";
  }
}

void Raise(int number, std::string source) {
  throw Error(number, std::move(source), std::string(DescriptionOf(number)));
}

void Raise(int number, std::string source, std::string description) {
  throw Error(number, std::move(source), std::move(description));
}

int NumberForSystemError(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return ErrorNumber::FileNotFound;
    case ENOTDIR: return ErrorNumber::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ErrorNumber::PermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines this macro, and a case label needs a defined constant.
    case EDQUOT:
#endif
    case EFBIG: return ErrorNumber::DiskFull;
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ELOOP: return ErrorNumber::PathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL: return ErrorNumber::BadFileNameOrNumber;
    case ENOMEM: return ErrorNumber::OutOfMemory;
    // Any errno value without a case ends here, 0 included, so a caller gets an error even when
    // errno was never set.
    default: return ErrorNumber::DeviceIOError;
  }
}

void RaiseSystemError(int errnoValue, std::string source) {
  Raise(NumberForSystemError(errnoValue), std::move(source));
}

void RaiseSystemError(const std::error_code& error, std::string source) {
  // A code the library cannot express as an errno value has no closer number than 57.
  std::error_condition condition = error.default_error_condition();
  // Only generic-category values are errno numbers; another category's value could coincide with
  // one and pick a wrong case. ENOENT in the system category becomes generic ENOENT and gives 53,
  // while a std::future error keeps its own category and gives 57.
  if (condition.category() != std::generic_category()) {
    Raise(ErrorNumber::DeviceIOError, std::move(source));
  }
  RaiseSystemError(condition.value(), std::move(source));
}

bool HandlingShortOfMemory() {
  try {
    // Rethrows the exception being handled just to sort it by type. With none active, a bare throw
    // calls std::terminate, so this may run only inside a handler. The caller's handler still
    // holds its exception afterwards and can pass it on.
    throw;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const Error& error) {
    return error.Number() == ErrorNumber::OutOfMemory;
  } catch (...) {
    return false;
  }
}

}  // namespace platform

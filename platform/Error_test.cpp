/*
 * Checks the error catalogue, the mapping from system failures to its numbers, and that an Error
 * survives being passed on. Most tests run a throwing call through CatchError, which copies the
 * five properties into a Caught that can be compared and outlives the exception. The mapping tests
 * are tables, and each row's failure message names the value that went wrong.
 */
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <system_error>

#include "testsupport/TestSupport.h"

namespace {

using platform::Error;
namespace number = platform::ErrorNumber;

// What a caught Error carries, in one comparable value.
struct Caught {
  int number = 0;
  std::string source;
  std::string description;
  std::string helpFile;
  int helpContext = 0;
  // The defaulted comparison covers all five members, so one EXPECT_EQ checks a whole error.
  bool operator==(const Caught&) const = default;
};

// When the action throws no Error, the failure is recorded without stopping the test, and the
// caller goes on with a blank Caught, whose number 0 matches no expected one.
Caught CatchError(const std::function<void()>& action) {
  std::optional<Error> error = testsupport::ErrorOf(action);
  if (!error) {
    ADD_FAILURE() << "no error was raised";
    return {};
  }
  return {error->Number(), error->Source(), error->Description(), error->HelpFile(),
          error->HelpContext()};
}

// The last two rows, 0 and 12345, are outside the catalogue and must get the general text.
TEST(ErrorTest, CatalogueDescribesEveryNumberTheProgramRaises) {
  const struct {
    int number;
    const char* description;
  } cases[] = {
      {number::InvalidProcedureCall, "Invalid procedure call or argument"},
      {number::Overflow, "Overflow"},
      {number::OutOfMemory, "Out of memory"},
      {number::SubscriptOutOfRange, "Subscript out of range"},
      {number::BadFileNameOrNumber, "Bad file name or number"},
      {number::FileNotFound, "File not found"},
      {number::DeviceIOError, "Device I/O error"},
      {number::DiskFull, "Disk full"},
      {number::PermissionDenied, "Permission denied"},
      {number::PathFileAccessError, "Path/File access error"},
      {number::PathNotFound, "Path not found"},
      {number::CancelSelected, "Cancel was selected."},
      {0, "Application-defined or object-defined error"},
      {12345, "Application-defined or object-defined error"},
  };
  for (const auto& c : cases) {
    // DescriptionOf returns a string_view, so this compares characters, not pointers.
    EXPECT_EQ(platform::DescriptionOf(c.number), c.description) << c.number;
  }
}

TEST(ErrorTest, RaiseFillsNumberSourceAndCatalogueDescription) {
  Caught caught = CatchError([] { platform::Raise(number::FileNotFound, "scene.pov"); });
  // The number is written out as 53 so that the test also notices a change to the constant's
  // value.
  EXPECT_EQ(caught, (Caught{53, "scene.pov", "File not found", "", 0}));
}

// EIO and 0 have no case of their own in the mapping and check its fallback, 57.
TEST(ErrorTest, SystemFailuresMapToTheClosestNumber) {
  const struct {
    int errnoValue;
    int expected;
  } cases[] = {
      {ENOENT, number::FileNotFound},
      {ENOTDIR, number::PathNotFound},
      {EACCES, number::PermissionDenied},
      {EPERM, number::PermissionDenied},
      {EROFS, number::PermissionDenied},
      {ENOSPC, number::DiskFull},
      {EFBIG, number::DiskFull},
      {EISDIR, number::PathFileAccessError},
      {ELOOP, number::PathFileAccessError},
      {ENAMETOOLONG, number::BadFileNameOrNumber},
      {ENOMEM, number::OutOfMemory},
      {EIO, number::DeviceIOError},
      {0, number::DeviceIOError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NumberForSystemError(c.errnoValue), c.expected) << "errno " << c.errnoValue;
    // The same row is also raised, so that the thrown number is shown to agree with the mapping
    // and the source to arrive unchanged.
    Caught caught = CatchError([&] { platform::RaiseSystemError(c.errnoValue, "page.html"); });
    EXPECT_EQ(caught.number, c.expected) << "errno " << c.errnoValue;
    EXPECT_EQ(caught.source, "page.html");
  }
}

// The rows cover three kinds of code: generic, whose value is already an errno; system, which must
// first be translated to it; and the future category, which has no errno equivalent and falls back
// to 57.
TEST(ErrorTest, ErrorCodesMapLikeTheirErrnoValue) {
  const struct {
    std::error_code code;
    int expected;
  } cases[] = {
      {std::make_error_code(std::errc::no_space_on_device), number::DiskFull},
      {std::error_code(ENOENT, std::system_category()), number::FileNotFound},
      {std::error_code(EACCES, std::generic_category()), number::PermissionDenied},
      // A code with no errno meaning at all.
      {std::make_error_code(std::future_errc::broken_promise), number::DeviceIOError},
  };
  for (const auto& c : cases) {
    Caught caught = CatchError([&] { platform::RaiseSystemError(c.code, "x"); });
    EXPECT_EQ(caught.number, c.expected) << c.code.category().name() << " " << c.code.value();
  }
}

TEST(ErrorTest, RethrowKeepsAllFiveProperties) {
  // Each property differs from what Raise would fill in: the text is not the catalogue's
  // "Permission denied" for 70, and the help file and context are not the defaults. An error
  // rebuilt from its number on the way would therefore fail the comparison.
  const Caught original{70, "list.txt", "a description of its own", "help.chm", 4711};
  Caught passedOn = CatchError([&] {
    try {
      throw Error(original.number, original.source, original.description, original.helpFile,
                  original.helpContext);
    } catch (const Error& error) {
      // 70 is not 53, so control reaches the bare throw, which passes on the same exception
      // object. Had this return been taken, CatchError would report that nothing was raised.
      if (error.Number() == number::FileNotFound) return;  // handled: not this one
      throw;
    }
  });
  EXPECT_EQ(passedOn, original);
}

}  // namespace

// The exception family that plays the class library's part: every exception
// the library raises is an Exception or derives from it. Handlers that catch
// "Exception and its descendants" also take standard-library exceptions
// (std::bad_alloc is "Out of memory").
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class Exception {
 public:
  explicit Exception(std::u16string message) : message_(std::move(message)) {}
  virtual ~Exception() = default;

  const std::u16string& Message() const { return message_; }
  void SetMessage(std::u16string message) { message_ = std::move(message); }

  // The name of the most derived class, as the class library spells it.
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::u16string message_;
};

// Raised by a cast to an interface that the object does not implement.
class EIntfCastError : public Exception {
 public:
  EIntfCastError() : Exception(u"Interface not supported") {}
  const char* ClassName() const override { return "EIntfCastError"; }
};

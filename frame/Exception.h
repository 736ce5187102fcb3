// The exception family that plays the class library's part: every exception
// the library raises is an Exception or derives from it. Handlers that catch
// "Exception and its descendants" also take standard-library exceptions
// (std::bad_alloc is "Out of memory"): see HandledException.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/env.h"

class Exception {
 public:
  // Keeps the thread's last system error of this moment: the throw and catch
  // that follow reset it with this toolchain, and a report wants the failure's.
  explicit Exception(std::u16string message)
      : system_error_(platform::LastSystemError()), message_(std::move(message)) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception(Exception&&) = default;
  Exception& operator=(const Exception&) = default;
  Exception& operator=(Exception&&) = default;

  const std::u16string& Message() const { return message_; }
  void SetMessage(std::u16string message) { message_ = std::move(message); }

  // The name of the most derived class, as the class library spells it.
  virtual const char* ClassName() const { return "Exception"; }

  // The code address the exception was raised at (null unless raised by Raise).
  const void* RaiseAddress() const { return raise_address_; }
  void SetRaiseAddress(const void* address) { raise_address_ = address; }

  // The thread's last system error when the exception was created.
  uint32_t SystemError() const { return system_error_; }

 private:
  uint32_t system_error_;
  const void* raise_address_ = nullptr;
  std::u16string message_;
};

// Raises e and records the address of the raise: the return address of this
// call, which stays a real call because the helper is never inlined.
template <class E>
[[noreturn]] [[gnu::noinline]] void Raise(E e) {
  e.SetRaiseAddress(__builtin_return_address(0));
  throw std::move(e);
}

// Raised by a cast to an interface that the object does not implement.
class EIntfCastError : public Exception {
 public:
  EIntfCastError() : Exception(u"Interface not supported") {}
  const char* ClassName() const override { return "EIntfCastError"; }
};

// A silent exception: it stops an operation, and error reports leave out its
// text and address.
class EAbort : public Exception {
 public:
  explicit EAbort(std::u16string message = u"Operation aborted") : Exception(std::move(message)) {}
  const char* ClassName() const override { return "EAbort"; }
};

// std::bad_alloc seen as a member of the family.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception(u"Out of memory") {}
  const char* ClassName() const override { return "EOutOfMemory"; }
};

// The exception being handled, read with one rethrow. Standard-library
// exceptions count as members of the family: std::bad_alloc as EOutOfMemory,
// another std::exception as an Exception with its what() text. The member
// refers to the thrown object, so it is valid only while the handler runs.
// Reading may raise only for lack of memory.
class HandledException {
 public:
  HandledException();
  HandledException(const HandledException&) = delete;
  HandledException& operator=(const HandledException&) = delete;

  // A handler is running, whatever it caught.
  bool Handling() const { return handling_; }
  // The exception is a member of the family; only then may it be read.
  explicit operator bool() const { return member_ != nullptr; }
  const Exception& operator*() const { return *member_; }
  const Exception* operator->() const { return member_; }

  // The failure's system error: a thrown member's own, kept at its creation
  // because the throw and catch reset the thread's; fallback for anything else.
  uint32_t SystemError(uint32_t fallback) const {
    return member_ && !out_of_memory_ && !standard_ ? member_->SystemError() : fallback;
  }

 private:
  bool handling_ = false;
  const Exception* member_ = nullptr;
  std::optional<EOutOfMemory> out_of_memory_;
  std::optional<Exception> standard_;
};

inline HandledException::HandledException() {
  if (!std::current_exception()) return;
  handling_ = true;
  try {
    throw;
  } catch (const Exception& e) {
    member_ = &e;
  } catch (const std::bad_alloc&) {
    member_ = &out_of_memory_.emplace();
  } catch (const std::exception& e) {
    // what() is ASCII in practice; each byte becomes one character.
    std::u16string text;
    for (const char* p = e.what(); p && *p; ++p) text.push_back(static_cast<unsigned char>(*p));
    member_ = &standard_.emplace(std::move(text));
  } catch (...) {
  }
}

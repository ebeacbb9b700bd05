// The exception classes of the run-time library. Every failure of the program
// is an exception derived from Exception; ClassName answers the library's name
// so that scripts and error texts can tell them apart.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace qel {

class Exception : public std::exception {
public:
  explicit Exception(std::string message = std::string()) : message_(std::move(message)) {}

  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  int HelpContext() const noexcept { return helpContext_; }
  void SetHelpContext(int context) noexcept { helpContext_ = context; }

  // The message (windows-1251 bytes).
  const char* what() const noexcept override { return message_.c_str(); }

  virtual const char* ClassName() const noexcept { return "Exception"; }
  // Whether this exception is of the named class or derives from it
  // (without regard to case, as class names are compared).
  bool InheritsFrom(const char* className) const noexcept;
  // A heap copy of the exception with its dynamic type, and a throw of it, so
  // that a caught exception can be kept and raised again later.
  virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
  [[noreturn]] virtual void Raise() const { throw *this; }

protected:
  // The chain of class names from this class up to Exception, for InheritsFrom.
  virtual bool IsNamed(const char* className) const noexcept;

private:
  std::string message_;
  int helpContext_ = 0;
};

// Declares an exception class derived from Parent with the library's name.
#define QEL_DECLARE_EXCEPTION(Name, Parent)                                          \
  class Name : public Parent {                                                       \
  public:                                                                            \
    using Parent::Parent;                                                            \
    const char* ClassName() const noexcept override { return #Name; }                \
    std::unique_ptr<::qel::Exception> Clone() const override {                        \
      return std::make_unique<Name>(*this);                                          \
    }                                                                                \
    [[noreturn]] void Raise() const override { throw *this; }                        \
                                                                                     \
  protected:                                                                         \
    bool IsNamed(const char* className) const noexcept override {                    \
      return ::qel::detail::SameClassName(className, #Name) || Parent::IsNamed(className); \
    }                                                                                \
  }

namespace detail {
bool SameClassName(const char* a, const char* b) noexcept;
}

// Raised to end an operation silently; its text is "Operation aborted".
class EAbort : public Exception {
public:
  explicit EAbort(std::string message = "Operation aborted") : Exception(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EAbort"; }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EAbort>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }

protected:
  bool IsNamed(const char* className) const noexcept override {
    return detail::SameClassName(className, "EAbort") || Exception::IsNamed(className);
  }
};

QEL_DECLARE_EXCEPTION(EConvertError, Exception);
QEL_DECLARE_EXCEPTION(EInvalidCast, Exception);
QEL_DECLARE_EXCEPTION(EListError, Exception);
QEL_DECLARE_EXCEPTION(EInvalidPointer, Exception);
QEL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QEL_DECLARE_EXCEPTION(EAccessViolation, Exception);
QEL_DECLARE_EXCEPTION(EIntfCastError, Exception);
QEL_DECLARE_EXCEPTION(ENotImplemented, Exception);
QEL_DECLARE_EXCEPTION(EArgumentException, Exception);

QEL_DECLARE_EXCEPTION(EVariantError, Exception);
QEL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
QEL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
QEL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
QEL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
QEL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError);
QEL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
QEL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);

QEL_DECLARE_EXCEPTION(EIntError, Exception);
QEL_DECLARE_EXCEPTION(EDivByZero, EIntError);
QEL_DECLARE_EXCEPTION(ERangeError, EIntError);
QEL_DECLARE_EXCEPTION(EIntOverflow, EIntError);
QEL_DECLARE_EXCEPTION(EMathError, Exception);
QEL_DECLARE_EXCEPTION(EInvalidOp, EMathError);
QEL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
QEL_DECLARE_EXCEPTION(EOverflow, EMathError);
QEL_DECLARE_EXCEPTION(EUnderflow, EMathError);

// File and system errors carry the operating system's error code.
class EInOutError : public Exception {
public:
  explicit EInOutError(std::string message = std::string(), int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EInOutError"; }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EInOutError>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
  int ErrorCode;

protected:
  bool IsNamed(const char* className) const noexcept override {
    return detail::SameClassName(className, "EInOutError") || Exception::IsNamed(className);
  }
};

class EOSError : public Exception {
public:
  explicit EOSError(std::string message = std::string(), int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EOSError>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
  int ErrorCode;

protected:
  bool IsNamed(const char* className) const noexcept override {
    return detail::SameClassName(className, "EOSError") || Exception::IsNamed(className);
  }
};

}  // namespace qel

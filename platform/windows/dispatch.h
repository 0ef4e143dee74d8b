// Late-bound calls on an automation object (IDispatch): member names looked
// up with GetIDsOfNames, calls made with Invoke. Internal to the Windows
// implementations of platform/; the only place that touches VARIANT, BSTR and
// SAFEARRAY. Every object reference and every variant these types hold is
// released when they go. Everything runs on the GUI thread.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "platform/windows/wide.h"

namespace ck::platform::windows {

// A VARIANT that clears itself.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant& operator=(Variant&&) = delete;

  static Variant text(std::u16string_view s);  // VT_BSTR
  static Variant integer(long n);              // VT_I4
  static Variant boolean(bool b);              // VT_BOOL
  static Variant bytes(const Bytes& b);        // VT_ARRAY | VT_UI1
  static Variant missing();                    // an optional argument left out

  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }

  // Conversions of a result; nullopt when the value cannot be one.
  std::optional<std::u16string> as_text() const;  // VT_EMPTY and VT_NULL give ""
  std::optional<long> as_long() const;
  std::optional<bool> as_bool() const;
  std::optional<Bytes> as_bytes() const;  // a one-dimensional byte array
  IDispatch* as_dispatch() const;         // borrowed, or null

 private:
  VARIANT v_;
};

// This thread's HRESULT of the last call on an automation object that
// failed: the code of the exception the member raised, when it raised one.
HRESULT last_failure();

// One reference to an automation object.
class Dispatch {
 public:
  Dispatch() = default;
  explicit Dispatch(IDispatch* adopted) : p_(adopted) {}
  ~Dispatch() { reset(); }
  Dispatch(Dispatch&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Dispatch& operator=(Dispatch&& other) noexcept;
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;

  // An object of the class registered under `prog_id`, or an empty Dispatch.
  static Dispatch create(std::string_view prog_id);
  // A new reference to `borrowed`.
  static Dispatch share(IDispatch* borrowed);

  explicit operator bool() const { return p_ != nullptr; }
  void reset();

  // Arguments in their natural order (first parameter first).
  bool call(const wchar_t* name, std::initializer_list<const Variant*> args, Variant* result = nullptr) const;
  bool get(const wchar_t* name, Variant* result, std::initializer_list<const Variant*> index = {}) const;
  bool put(const wchar_t* name, const Variant& value, std::initializer_list<const Variant*> index = {}) const;

 private:
  bool invoke(const wchar_t* name, WORD flags, std::initializer_list<const Variant*> args, const Variant* value,
              Variant* result) const;
  IDispatch* p_ = nullptr;
};

}  // namespace ck::platform::windows

// Late-bound automation calls for the Windows implementations (dispatch.h):
// the one place that builds and frees VARIANT, BSTR and SAFEARRAY values.
// Objects are created in this process only (CLSCTX_INPROC_SERVER), so no
// server program registered under a class's name gets the request's cookie.
#include "platform/windows/dispatch.h"

#include <cstring>
#include <vector>

namespace ck::platform::windows {

Variant Variant::text(std::u16string_view s) {
  Variant v;
  v.v_.vt = VT_BSTR;
  v.v_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
  if (!v.v_.bstrVal) v.v_.vt = VT_EMPTY;
  return v;
}

Variant Variant::integer(long n) {
  Variant v;
  v.v_.vt = VT_I4;
  v.v_.lVal = n;
  return v;
}

Variant Variant::boolean(bool b) {
  Variant v;
  v.v_.vt = VT_BOOL;
  v.v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::bytes(const Bytes& b) {
  Variant v;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(b.size()));
  if (!array) return v;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    if (!b.empty()) std::memcpy(data, b.data(), b.size());
    SafeArrayUnaccessData(array);
    v.v_.vt = VT_ARRAY | VT_UI1;
    v.v_.parray = array;
  } else {
    SafeArrayDestroy(array);
  }
  return v;
}

Variant Variant::missing() {
  Variant v;
  v.v_.vt = VT_ERROR;
  v.v_.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

namespace {
// Some objects count a BSTR's terminating zero in its length (Wine's request
// object does); a text never ends in one.
std::u16string without_trailing_zeros(std::u16string s) {
  while (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}
}  // namespace

std::optional<std::u16string> Variant::as_text() const {
  if (v_.vt == VT_EMPTY || v_.vt == VT_NULL) return std::u16string();
  if (v_.vt == VT_BSTR) return without_trailing_zeros(std::u16string(units(v_.bstrVal), SysStringLen(v_.bstrVal)));
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&v_), 0, VT_BSTR))) return std::nullopt;
  std::u16string out(units(converted.bstrVal), SysStringLen(converted.bstrVal));
  VariantClear(&converted);
  return without_trailing_zeros(std::move(out));
}

std::optional<long> Variant::as_long() const {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&v_), 0, VT_I4))) return std::nullopt;
  return converted.lVal;
}

std::optional<bool> Variant::as_bool() const {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&v_), 0, VT_BOOL))) return std::nullopt;
  return converted.boolVal != VARIANT_FALSE;
}

std::optional<Bytes> Variant::as_bytes() const {
  if (v_.vt == VT_EMPTY) return Bytes();
  if (v_.vt != (VT_ARRAY | VT_UI1) || !v_.parray || SafeArrayGetDim(v_.parray) != 1) return std::nullopt;
  LONG low = 0, high = -1;
  if (FAILED(SafeArrayGetLBound(v_.parray, 1, &low)) || FAILED(SafeArrayGetUBound(v_.parray, 1, &high)))
    return std::nullopt;
  Bytes out(high >= low ? static_cast<std::size_t>(high - low + 1) : 0);
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(v_.parray, &data))) return std::nullopt;
  if (!out.empty()) std::memcpy(out.data(), data, out.size());
  SafeArrayUnaccessData(v_.parray);
  return out;
}

IDispatch* Variant::as_dispatch() const { return v_.vt == VT_DISPATCH ? v_.pdispVal : nullptr; }

Dispatch& Dispatch::operator=(Dispatch&& other) noexcept {
  if (this != &other) {
    reset();
    p_ = other.p_;
    other.p_ = nullptr;
  }
  return *this;
}

void Dispatch::reset() {
  if (p_) p_->Release();
  p_ = nullptr;
}

Dispatch Dispatch::create(std::string_view prog_id) {
  // ProgIDs are ASCII.
  std::wstring name(prog_id.begin(), prog_id.end());
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(name.c_str(), &clsid))) return Dispatch();
  IDispatch* object = nullptr;
  // In this process only: the classes the program uses are system DLLs. A
  // server program registered under the same name would be another program,
  // and the request's cookie would cross into it.
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object))))
    return Dispatch();
  return Dispatch(object);
}

Dispatch Dispatch::share(IDispatch* borrowed) {
  if (borrowed) borrowed->AddRef();
  return Dispatch(borrowed);
}

namespace {
thread_local HRESULT t_last_failure = S_OK;
}  // namespace

bool Dispatch::invoke(const wchar_t* name, WORD flags, std::initializer_list<const Variant*> args, const Variant* value,
                      Variant* result) const {
  if (!p_) {
    t_last_failure = E_POINTER;
    return false;
  }
  DISPID id = 0;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  if (const HRESULT hr = p_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr)) {
    t_last_failure = hr;
    return false;
  }

  // Invoke takes the arguments last to first; a property's new value is the
  // one named argument and comes first of all.
  std::vector<VARIANT> list;
  list.reserve(args.size() + 1);
  if (value) list.push_back(*value->get());
  for (auto it = args.end(); it != args.begin();) list.push_back(*(*--it)->get());
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = list.empty() ? nullptr : list.data();
  params.cArgs = static_cast<UINT>(list.size());
  if (value) {
    params.rgdispidNamedArgs = &put_id;
    params.cNamedArgs = 1;
  }
  // The argument variants are borrowed (shallow copies); only the result is
  // owned, by `result`.
  Variant ignored;
  Variant* out = result ? result : &ignored;
  VariantClear(out->get());
  EXCEPINFO error{};
  const HRESULT hr =
      p_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, value ? nullptr : out->get(), &error, nullptr);
  if (FAILED(hr)) {
    if (hr == DISP_E_EXCEPTION && error.pfnDeferredFillIn) error.pfnDeferredFillIn(&error);
    t_last_failure = hr == DISP_E_EXCEPTION && FAILED(error.scode) ? error.scode : hr;
  }
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  SysFreeString(error.bstrHelpFile);
  return SUCCEEDED(hr);
}

HRESULT last_failure() { return t_last_failure; }

bool Dispatch::call(const wchar_t* name, std::initializer_list<const Variant*> args, Variant* result) const {
  return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr, result);
}

bool Dispatch::get(const wchar_t* name, Variant* result, std::initializer_list<const Variant*> index) const {
  return invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, index, nullptr, result);
}

bool Dispatch::put(const wchar_t* name, const Variant& value, std::initializer_list<const Variant*> index) const {
  return invoke(name, DISPATCH_PROPERTYPUT, index, &value, nullptr);
}

}  // namespace ck::platform::windows

/*
 * Runs a WQL query over COM and copies the integer properties of each object found into plain
 * records. ExecQuery takes its steps in a fixed order (COM, process security, locator, namespace,
 * proxy security, query), since the later interfaces come from the earlier ones. Once COM is up,
 * every exit goes through one clean-up lambda. The result loop hands each object to
 * IntegerProperties, so no COM pointer reaches the caller.
 */
#include "platform/windows/WindowsWmi.h"

#include <string>

#include "platform/windows/Win32.h"

// After windows.h: the COM and WMI declarations.
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

namespace flox::platform::windows {
namespace {

template <class Interface>
void Release(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The integer properties of one object, read from its non-system properties.
WmiObject IntegerProperties(IWbemClassObject& object) {
  WmiObject result;
  if (FAILED(object.BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY))) return result;
  BSTR name = nullptr;
  VARIANT value;
  ::VariantInit(&value);
  // Each Next hands over a new string and value, which are this loop's to free.
  while (object.Next(0, &name, &value, nullptr, nullptr) == WBEM_S_NO_ERROR) {
    switch (value.vt) {
      case VT_I4:
      case VT_UI4:
      case VT_INT:
      case VT_UINT: result.properties[std::wstring(name, ::SysStringLen(name))] = value.lVal; break;
      case VT_I2: result.properties[std::wstring(name, ::SysStringLen(name))] = value.iVal; break;
      case VT_UI2: result.properties[std::wstring(name, ::SysStringLen(name))] = value.uiVal; break;
      case VT_UI1: result.properties[std::wstring(name, ::SysStringLen(name))] = value.bVal; break;
      // Strings, nulls, arrays and other types leave no entry, so a missing key can mean a null
      // property.
      default: break;
    }
    ::SysFreeString(name);
    name = nullptr;
    ::VariantClear(&value);
  }
  object.EndEnumeration();
  return result;
}

}  // namespace

std::int32_t WindowsWmi::ExecQuery(std::wstring_view nameSpace, std::wstring_view wql,
                                   std::vector<WmiObject>& objects) {
  objects.clear();
  HRESULT result = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // A thread already in another apartment keeps it; the query still works there.
  if (FAILED(result) && result != RPC_E_CHANGED_MODE) return result;
  // S_FALSE, COM already up on this thread, is a success too and needs its own CoUninitialize;
  // RPC_E_CHANGED_MODE added no reference, so none is owed.
  const bool uninitialise = SUCCEEDED(result);

  IWbemLocator* locator = nullptr;
  IWbemServices* services = nullptr;
  IEnumWbemClassObject* enumerator = nullptr;
  // The interfaces must go before CoUninitialize. The pointers start null, so this works from
  // whichever step failed.
  auto finish = [&](HRESULT outcome) {
    Release(enumerator);
    Release(services);
    Release(locator);
    if (uninitialise) ::CoUninitialize();
    return static_cast<std::int32_t>(outcome);
  };

  result = ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                  nullptr, EOAC_NONE, nullptr);
  // Process security can be set only once; RPC_E_TOO_LATE means it already is, and the query goes
  // on under it.
  if (FAILED(result) && result != RPC_E_TOO_LATE) return finish(result);

  result = ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(&locator));
  if (FAILED(result)) return finish(result);

  BSTR space = ::SysAllocStringLen(nameSpace.data(), static_cast<UINT>(nameSpace.size()));
  result = locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
  ::SysFreeString(space);
  if (FAILED(result)) return finish(result);

  result = ::CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (FAILED(result)) return finish(result);

  BSTR language = ::SysAllocString(L"WQL");
  BSTR query = ::SysAllocStringLen(wql.data(), static_cast<UINT>(wql.size()));
  // The call returns before the results are ready, so Next below does the waiting; the enumerator
  // can be walked only once, forwards.
  result =
      services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &enumerator);
  ::SysFreeString(query);
  ::SysFreeString(language);
  if (FAILED(result)) return finish(result);

  for (;;) {
    IWbemClassObject* object = nullptr;
    ULONG returned = 0;
    enumerator->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
    if (returned == 0 || object == nullptr) break;
    objects.push_back(IntegerProperties(*object));
    object->Release();
  }
  return finish(S_OK);
}

}  // namespace flox::platform::windows

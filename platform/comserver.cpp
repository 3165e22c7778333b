/*
 * Answers DllGetClassObject for a one-class library: another class identifier gets
 * CLASS_E_CLASSNOTAVAILABLE, while the factory's QueryInterface decides the interface.
 */
#include "platform/comserver.h"

HRESULT ComServeClassObject(const TGUID& requested, const TGUID& served, IClassFactory& factory, const TGUID& iid,
                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (requested != served) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

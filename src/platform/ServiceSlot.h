#pragma once

// A process-wide service that tests can replace: the real one is made on first use (on the
// default display), unless a test installed its own. The caller of Set keeps ownership.
template <typename Service, typename Real>
class ServiceSlot {
public:
  static Service& Get() {
    if (Service* s = installed()) return *s;
    static Real real;
    return real;
  }
  static void Set(Service* service) { installed() = service; }

private:
  static Service*& installed() {
    static Service* service = nullptr;
    return service;
  }
};

#pragma once
// The demo router model's sign-in, as the tests that run the whole program serve it: a form
// login as admin/admin and a sign-off page.
#include "fakes/FakeRouter.h"

namespace lk::test {

inline void EnableDemoRouterLogin(FakeRouter& router) {
  FakeFormLogin login;
  login.Path = "/login.cgi";
  login.User = "admin";
  login.Password = "admin";
  router.EnableFormLogin(login);
  router.EnableSignOff("/logout.cgi");
}

}  // namespace lk::test

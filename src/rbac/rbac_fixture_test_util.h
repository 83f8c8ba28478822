// A fresh main database with three users (an admin, a grantee and a third
// party) and the sharing manager over it, for the sharing and mounting tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/core/req_meta.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_rbac.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "rbac/manager.h"

namespace nurv::rbac::testing {

using namespace base;

inline int64_t CodeOf(const Status& st) { return st ? 0 : st.error().Code(); }
template <class T>
int64_t CodeOf(const Result<T>& r) {
  return r ? 0 : r.error().Code();
}

class RbacPg : public base::testing::SecurityDbTest {
 protected:
  void SetUp() override {
    SecurityDbTest::SetUp();
    mgr = NewManager(nurv);
    admin = MakeUser("admin@example.com", "Ada Admin");
    guest = MakeUser("guest@example.com", "Gus Guest");
    other = MakeUser("other@example.com", "Otto Other");
  }

  User MakeUser(const std::string& email, const std::string& name) {
    User u;
    u.Email = email;
    u.FullName = name;
    EXPECT_TRUE(db.Create(u));
    return u;
  }

  static ReqMeta As(const User& u) {
    ReqMeta m;
    m.Claim.emplace();
    m.Claim->UserId = u.Id;
    m.User = std::make_shared<const User>(u);
    return m;
  }

  // A domain of the user with units /a, /a/b and /c, ids "unit" + domain id
  // + "a", "b", "c".
  Domain MakeDomain(const User& owner, const std::string& id, const std::string& name) {
    Domain d;
    d.Id = id;
    d.UserId = owner.Id;
    d.Name = name;
    for (auto [uid, path] : {std::pair{"a", "/a"}, {"b", "/a/b"}, {"c", "/c"}}) {
      std::string unit_id = "unit" + id + uid;
      d.UnitsById[unit_id] = Unit{unit_id, path, ""};
    }
    EXPECT_TRUE(db.Create(d));
    return d;
  }

  // The admin's shared-access entry for the grantee.
  std::string Entry(const User& of, const User& grantee) {
    auto have = ListRbacUsers(*nurv, of.Id);
    if (have) {
      for (auto& e : *have) {
        if (e.UserId == grantee.Id) return e.RbacUserId;
      }
    }
    RbacUser e;
    e.AdminId = of.Id;
    e.UserId = grantee.Id;
    e.UserEmail = grantee.Email;
    EXPECT_TRUE(CreateRbacUser(*nurv, e));
    return e.RbacUserId;
  }

  // The id of a new user grant of the admin to the grantee.
  std::string GrantUser(const User& of, const User& grantee, std::string type, std::string target,
                        std::string attributes) {
    RbacUserAccess a;
    a.AdminId = of.Id;
    a.UserId = grantee.Id;
    a.RbacUserId = Entry(of, grantee);
    a.TargetType = std::move(type);
    a.TargetId = std::move(target);
    a.Role = "viewer";
    a.Attributes = {std::move(attributes)};
    EXPECT_TRUE(AddRbacUserAccess(*nurv, a));
    return a.Id;
  }

  std::shared_ptr<Manager> mgr;
  User admin, guest, other;
};

}  // namespace nurv::rbac::testing

#include "api/rbac/handlers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "api/util/route.h"
#include "base/alloc/sharing_api.h"
#include "base/core/api_resp.h"
#include "base/core/req_meta.h"
#include "base/db/nurv_db.h"
#include "error/nerr.h"
#include "global/entries.h"
#include "rbac/manager.h"

namespace nurv::api::rbac {

namespace {

using util::Call;
using util::NoBody;

struct Handler {
  std::shared_ptr<nurv::rbac::Manager> manager;
};

// The answer of the changing routes: {"success": true} when `st` holds.
Status Succeeded(Status st, base::SuccessResp& resp) {
  if (!st) return st;
  resp.Data.Success = true;
  return Ok();
}

void RegisterGrantRoutes(util::Routes& routes, const std::shared_ptr<const Handler>& h) {
  constexpr std::string_view kUsers = "/v1/nurv/rbac/users";
  constexpr std::string_view kUser = "/v1/nurv/rbac/users/:rbacUserId";
  constexpr std::string_view kUserAccess = "/v1/nurv/rbac/users/:rbacUserId/access";
  constexpr std::string_view kTeams = "/v1/nurv/rbac/teams";
  constexpr std::string_view kTeam = "/v1/nurv/rbac/teams/:rbacTeamId";
  constexpr std::string_view kTeamAccess = "/v1/nurv/rbac/teams/:rbacTeamId/access";

  routes.GET<NoBody, base::ListRbacUsersResp>(kUsers, "List rbac users")
      .OperationId("listRbacUsers")
      .Handle([h](Call& c, const NoBody&, base::ListRbacUsersResp& resp) -> Status {
        auto list = h->manager->ListRbacUsers(c.meta);
        if (!list) return Fail(list.error());
        resp.Data.RbacUsers = std::move(*list);
        return Ok();
      });

  routes.GET<NoBody, base::GetRbacUserResp>(kUser, "Get rbac user")
      .OperationId("getRbacUser")
      .Handle([h](Call& c, const NoBody&, base::GetRbacUserResp& resp) -> Status {
        auto u = h->manager->GetRbacUserWithAccesses(c.meta, c.Param("rbacUserId"));
        if (!u) return Fail(u.error());
        resp.Data.RbacUser = std::move(*u);
        return Ok();
      });

  routes.POST<base::AddRbacUserReq, base::AddRbacUserResp>(kUsers, "Add rbac user")
      .Guarded()
      .OperationId("addRbacUser")
      .Handle([h](Call& c, const base::AddRbacUserReq& req, base::AddRbacUserResp& resp) -> Status {
        auto u = h->manager->AddRbacUser(c.meta, req);
        if (!u) return Fail(u.error());
        resp.Data.RbacUser = std::move(*u);
        return Ok();
      });

  routes.DELETE<NoBody, base::SuccessResp>(kUser, "Delete rbac user")
      .Guarded()
      .OperationId("deleteRbacUser")
      .Handle([h](Call& c, const NoBody&, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->DeleteRbacUser(c.meta, c.Param("rbacUserId")), resp);
      });

  routes.POST<base::AddRbacUserAccessReq, base::SuccessResp>(kUserAccess, "Add rbac user access")
      .Guarded()
      .BindFirst()
      .OperationId("addRbacUserAccess")
      .Handle([h](Call& c, const base::AddRbacUserAccessReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->AddRbacUserAccess(c.meta, req), resp);
      });

  routes.PUT<base::UpdateRbacUserAccessReq, base::SuccessResp>(kUserAccess, "Update rbac user access")
      .Guarded()
      .BindFirst()
      .OperationId("updateRbacUserAccess")
      .Handle([h](Call& c, const base::UpdateRbacUserAccessReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->UpdateRbacUserAccess(c.meta, req), resp);
      });

  routes.DELETE<NoBody, base::SuccessResp>("/v1/nurv/rbac/users/:rbacUserId/access/:rbacUserAccessId",
                                           "Delete rbac user access")
      .Guarded()
      .OperationId("deleteRbacUserAccess")
      .Handle([h](Call& c, const NoBody&, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->DeleteRbacUserAccess(c.meta, c.Param("rbacUserAccessId")), resp);
      });

  routes.POST<base::AddRbacUserToTeamsReq, base::SuccessResp>("/v1/nurv/rbac/users/:rbacUserId/teams",
                                                              "Add rbac user to teams")
      .Guarded()
      .OperationId("addRbacUserToTeam")
      .Handle([h](Call& c, const base::AddRbacUserToTeamsReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->AddRbacUserToTeams(c.meta, c.Param("rbacUserId"), *req.TeamIds), resp);
      });

  // DELETE carries its body as JSON whatever the content type says.
  routes.DELETE<base::DeleteRbacUserFromTeamsReq, base::SuccessResp>("/v1/nurv/rbac/users/:rbacUserId/teams",
                                                                     "Delete rbac user from teams")
      .Guarded()
      .JsonBody()
      .OperationId("deleteRbacUserFromTeam")
      .Handle([h](Call& c, const base::DeleteRbacUserFromTeamsReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->DeleteRbacUserFromTeams(c.meta, c.Param("rbacUserId"), *req.TeamIds), resp);
      });

  routes.GET<NoBody, base::ListRbacTeamSummariesResp>(kTeams, "List rbac team summaries")
      .OperationId("listRbacTeamSummaries")
      .Handle([h](Call& c, const NoBody&, base::ListRbacTeamSummariesResp& resp) -> Status {
        auto list = h->manager->ListRbacTeams(c.meta);
        if (!list) return Fail(list.error());
        resp.Data.RbacTeamSummaries = std::move(*list);
        return Ok();
      });

  routes.GET<NoBody, base::GetRbacTeamResp>(kTeam, "Get rbac team")
      .OperationId("getRbacTeam")
      .Handle([h](Call& c, const NoBody&, base::GetRbacTeamResp& resp) -> Status {
        auto t = h->manager->GetRbacTeam(c.meta, c.Param("rbacTeamId"));
        if (!t) return Fail(t.error());
        resp.Data.RbacTeam = std::move(*t);
        return Ok();
      });

  routes.POST<base::CreateRbacTeamReq, base::CreateRbacTeamResp>(kTeams, "Create rbac team")
      .Guarded()
      .OperationId("createRbacTeam")
      .Handle([h](Call& c, const base::CreateRbacTeamReq& req, base::CreateRbacTeamResp& resp) -> Status {
        auto t = h->manager->CreateRbacTeam(c.meta, req);
        if (!t) return Fail(t.error());
        resp.Data.RbacTeam = std::move(*t);
        return Ok();
      });

  routes.PUT<base::UpdateRbacTeamReq, base::SuccessResp>(kTeam, "Update rbac team")
      .Guarded()
      .OperationId("updateRbacTeam")
      .Handle([h](Call& c, const base::UpdateRbacTeamReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->UpdateRbacTeam(c.meta, c.Param("rbacTeamId"), req), resp);
      });

  routes.DELETE<NoBody, base::SuccessResp>(kTeam, "Delete rbac team")
      .Guarded()
      .OperationId("deleteRbacTeam")
      .Handle([h](Call& c, const NoBody&, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->DeleteRbacTeam(c.meta, c.Param("rbacTeamId")), resp);
      });

  routes.POST<base::AddMembersToTeamReq, base::SuccessResp>("/v1/nurv/rbac/teams/:rbacTeamId/members",
                                                            "Add members to team")
      .Guarded()
      .OperationId("addMembersToTeam")
      .Handle([h](Call& c, const base::AddMembersToTeamReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->AddMembersToTeam(c.meta, c.Param("rbacTeamId"), req), resp);
      });

  routes.POST<base::AddRbacTeamAccessReq, base::SuccessResp>(kTeamAccess, "Add rbac team access")
      .Guarded()
      .OperationId("addRbacTeamAccess")
      .Handle([h](Call& c, const base::AddRbacTeamAccessReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->AddRbacTeamAccess(c.meta, req.RbacTeamId, req), resp);
      });

  routes.PUT<base::UpdateRbacTeamAccessReq, base::SuccessResp>(kTeamAccess, "Update rbac team access")
      .Guarded()
      .OperationId("updateRbacTeamAccess")
      .Handle([h](Call& c, const base::UpdateRbacTeamAccessReq& req, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->UpdateRbacTeamAccess(c.meta, req), resp);
      });

  routes.DELETE<NoBody, base::SuccessResp>("/v1/nurv/rbac/teams/:rbacTeamId/access/:rbacTeamAccessId",
                                           "Delete rbac team access")
      .Guarded()
      .OperationId("deleteRbacTeamAccess")
      .Handle([h](Call& c, const NoBody&, base::SuccessResp& resp) -> Status {
        return Succeeded(h->manager->DeleteRbacTeamAccess(c.meta, c.Param("rbacTeamAccessId")), resp);
      });
}

void RegisterSharedRoutes(util::Routes& routes, const std::shared_ptr<const Handler>& h) {
  routes.GET<NoBody, base::ListAllSharedTargetsResp>("/v1/nurv/shared/targets", "List all shared targets")
      .OperationId("listAllSharedTargets")
      .Handle([h](Call& c, const NoBody&, base::ListAllSharedTargetsResp& resp) -> Status {
        auto mine = h->manager->ListUserTargets(c.meta);
        if (!mine) return Fail(mine.error());
        resp.Data.UserTargets = std::move(*mine);
        auto teams = h->manager->ListTeamTargets(c.meta);
        if (!teams) return Fail(teams.error());
        std::stable_sort(teams->begin(), teams->end(),
                         [](const base::TeamTargets& a, const base::TeamTargets& b) { return a.TeamName < b.TeamName; });
        resp.Data.TeamTargetsList = std::move(*teams);
        return Ok();
      });

  // `summary` is accepted and changes nothing.
  routes.GET<NoBody, base::ListAllSharedAccountsResp>("/v1/nurv/shared/accounts", "List all shared accounts")
      .OperationId("listAllSharedAccounts")
      .Handle([h](Call& c, const NoBody&, base::ListAllSharedAccountsResp& resp) -> Status {
        auto list = h->manager->ListAllSharedAccountsSummary(c.meta);
        if (!list) return Fail(list.error());
        resp.Data.SharedAccounts = std::move(*list);
        return Ok();
      });

  routes.GET<NoBody, base::GetSharedUnitResp>("/v1/nurv/shared/accesses/:accessId/unit", "Get shared unit")
      .OperationId("getSharedUnit")
      .Handle([h](Call& c, const NoBody&, base::GetSharedUnitResp& resp) -> Status {
        const std::string access_id = c.Param("accessId");
        auto su = h->manager->GetSharedUnitByAccessId(c.meta, access_id);
        if (!su) return Fail(su.error());
        // The switch to the owner happens on a copy: the caller's own
        // context stays the caller's.
        base::ReqMeta owner = c.meta.Copy();
        if (auto st = h->manager->UpdateMetaForSharedUnit(owner, access_id, su->DomainId, su->Unit.Id); !st) return st;
        const std::string owner_id = owner.Claim ? owner.Claim->UserId : std::string();
        auto tree = h->manager->GetUnitTree(owner, owner_id, su->DomainId, su->Unit.Id);
        if (!tree) return Fail(tree.error());
        resp.Data.SharedUnit = std::move(*su);
        resp.Data.List = std::move(tree->second);
        return Ok();
      });

  routes.GET<NoBody, base::GetSharedAccessResp>("/v1/nurv/shared/accesses/:accessId", "Get shared access")
      .OperationId("getSharedAccess")
      .Handle([h](Call& c, const NoBody&, base::GetSharedAccessResp& resp) -> Status {
        auto a = h->manager->GetSharedAccess(c.meta, c.Param("accessId"));
        if (!a) return Fail(a.error());
        resp.Data.SharedAccess = std::move(*a);
        return Ok();
      });
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the main database no route could work.
  if (!entries.NurvDb) return;
  auto h = std::make_shared<const Handler>(Handler{nurv::rbac::NewManager(entries.NurvDb)});
  util::Routes routes(router, util::RouteEnv::From(entries), "rbac");
  RegisterGrantRoutes(routes, h);
  RegisterSharedRoutes(routes, h);
}

}  // namespace nurv::api::rbac

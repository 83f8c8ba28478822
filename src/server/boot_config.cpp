#include "server/boot_config.h"

namespace nurv::server {

// Sections in this order: app, config, logger, event, the HTTP server
// (gin), postgres, offer, then the provider sections that are switched off.
const std::string_view kBootConfig = R"yaml(
app:
  name: nurv

config:
  - name: nurv
    content:
      domain: cn
      enterprise:
        enabled: true
      dify:
        enabled: false
        endpoint: ""
        token: ""
        nurvUrl: ""
      admin:
        password: ""
      sharedDb:
        enabled: false
        ownerEmail: ""
      cron:
        enabled: true
        notification:
          enabled: false
          webhook:
            type: WeChatWork
            url: ""
            spec: ""
      mode:
        web: false
        worker: false
        demo: false
      mfa:
        issuer: Tarnwick
      serverless:
        enabled: false
        provider: alibaba
        huawei:
          ak: ""
          sk: ""
          region: ""
          urn: ""
        alibaba:
          ak: ""
          sk: ""
          region: ""
          name: ""
        tencent:
          ak: ""
          sk: ""
          region: ""
          name: ""
        aws:
          ak: ""
          sk: ""
          region: ""
          name: ""
      smtp:
        enabled: false
        host: ""
        port: 2525
        username: ""
        password: ""
        from: ""
        disableLogo: false
      version: v2.0.16

logger:
  - name: logger
    domain: "*"
    default: true
    outputPaths: ["stdout"]

event:
  - name: event
    domain: "*"
    default: true
    outputPaths: ["stdout"]
    encoding: flatten

gin:
  - name: nurv
    port: 8080
    enabled: true
    loggerEntry: logger
    eventEntry: event
    commonService:
      enabled: true
    docs:
      enabled: true
      debug: false
      path: /internal/v1/nurv/docs
    sw:
      enabled: true
      path: /internal/v1/nurv/sw
    prom:
      enabled: true
      path: /internal/v1/nurv/metrics
    middleware:
      ignore:
        - /internal/v1/nurv/metrics
        - /internal/v1/nurv/docs
        - /internal/v1/nurv/sw
        - /internal/v1/nurv/ready
        - /internal/v1/nurv/alive
        - /internal/v1/nurv/info
      prom:
        enabled: false
      logging:
        enabled: true
        eventEncoding: flatten
      meta:
        enabled: true
      jwt:
        enabled: true
        signerEntry: nurv
        ignore:
          - /v1/nurv/login
          - /v1/nurv/signup
          - /v1/nurv/refresh-token
          - /v1/nurv/desktop-login/exchange
          - /v1/nurv/prov/types
          - /v1/nurv/admin/
          - /v1/nurv/remote-mcp
          - /.well-known/oauth-
          - /v1/nurv/oauth/register
          - /v1/nurv/oauth/start
          - /v1/nurv/oauth/token
          - /v1/nurv/confirm-email
          - /v1/nurv/resend-email
          - /v1/nurv/email-reset-password
          - /v1/nurv/reset-password
          - /v1/nurv/site-info
          - /v1/nurv/login/google
          - /v1/nurv/mfa/verify
          - /v1/nurv/robot-webhook/hook/
          - /v1/nurv/internal/user-context/
          - /v1/nurv/robot-webhook/platform/resolve
          - /v1/nurv/robot-webhook/platform/
          - /v1/nurv/robot-webhook/internal/
          - /v1/nurv/robot-webhook/credential/
          - /v1/nurv/robot-credential/user/
      cors:
        enabled: true
        allowOrigins: ["*"]
        exposeHeaders: ["Content-Disposition"]
      gzip:
        enabled: true

postgres:
  - name: nurv
    enabled: true
    domain: "*"
    user: postgres
    addr: localhost:5432
    healthCheck:
      enabled: true
    database:
      - name: Nurv
        autoCreate: true
        maxIdleConn: 30
        maxOpenConn: 30
      - name: AsyncJobNurv
        autoCreate: true
        maxIdleConn: 3
        maxOpenConn: 3

offer:
  domain: "*"
  enabled: true
  source: public
  disableRefresh: false
  ignoreServer: true
  loggerEntry: logger
  eventEntry: event

ev:
  enabled: false
baishan:
  enabled: false
agora:
  enabled: false
yunxin:
  enabled: false
)yaml";

}  // namespace nurv::server

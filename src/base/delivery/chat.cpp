#include "base/delivery/chat.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "base/core/crypto_util.h"
#include "common/json_writer.h"
#include "http/client.h"

namespace nurv::base {

namespace {

constexpr size_t kMaxAnswer = 64 * 1024;
constexpr size_t kSlackBlockLimit = 2800;

const http::Client& ChatClient() {
  static const http::Client client([] {
    http::ClientOptions o;
    o.guarded = true;
    return o;
  }());
  return client;
}

std::chrono::system_clock::time_point Now(const WallClock& now) {
  return now ? now() : std::chrono::system_clock::now();
}

// Go's url.QueryEscape.
std::string QueryEscape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

Result<http::ClientResponse> Post(std::string_view url, std::string body) {
  if (!IsChatURL(url)) return Fail(Error::Plain("invalid webhook URL: only absolute http and https addresses are posted to"));
  http::ClientRequest req;
  req.method = "POST";
  req.url = std::string(url);
  req.headers = {{"Content-Type", "application/json"}};
  req.body = std::move(body);
  req.timeout = std::chrono::seconds(30);
  req.connect_timeout = std::chrono::seconds(10);
  req.max_response_bytes = kMaxAnswer;
  auto resp = ChatClient().Do(req);
  if (resp) return resp;
  // Robot addresses carry their token in the path (Slack): errors, which
  // get logged, name only the scheme and host.
  std::string text = resp.error().Text();
  std::string shown = http::RedactUrl(url);
  size_t host_end = shown.find('/', shown.find("://") + 3);
  if (auto at = text.find(shown); at != std::string::npos) text.replace(at, shown.size(), shown.substr(0, host_end));
  return Fail(Error::Plain(text));
}

enum class Answer { kErrcode, kLark };

// Steps 2 to 4 of the WeChat Work, Lark and DingTalk senders.
Sent PostAndCheck(std::string_view url, std::string body, Answer kind) {
  auto resp = Post(url, std::move(body));
  if (!resp) return {"", resp.error()};
  if (resp->status != 200) {
    return {"", Error::Plain(fmt::format("received status code: {}, msg: {}", resp->status, resp->status_text))};
  }
  auto j = nlohmann::json::parse(resp->body, nullptr, false);
  if (!j.is_object()) return {resp->body, Error::Plain("invalid answer: the body is not a JSON object")};
  const char* code_key = kind == Answer::kLark ? "code" : "errcode";
  const char* msg_key = kind == Answer::kLark ? "msg" : "errmsg";
  auto code = j.find(code_key);
  if (code != j.end() && !code->is_number_integer()) {
    return {resp->body, Error::Plain(fmt::format("invalid answer: \"{}\" is not an integer", code_key))};
  }
  int64_t c = code == j.end() ? 0 : code->get<int64_t>();
  if (c != 0) {
    auto msg = j.find(msg_key);
    std::string m = msg != j.end() && msg->is_string() ? msg->get<std::string>() : "";
    return {resp->body, Error::Plain(fmt::format("{}, {}", c, m))};
  }
  return {resp->body, std::nullopt};
}

std::string LarkBody(const Signature& s, std::string_view card_json, bool omit_empty) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("msg_type");
  w.String("interactive");
  std::string ts = s.timestamp == 0 && omit_empty ? "" : std::to_string(s.timestamp);
  if (!omit_empty || !ts.empty()) {
    w.Key("timestamp");
    w.String(ts);
  }
  if (!omit_empty || !s.sign.empty()) {
    w.Key("sign");
    w.String(s.sign);
  }
  w.Key("card");
  w.Raw(card_json);
  w.EndObject();
  return out;
}

// {"msgtype":"markdown","markdown":{members}} of WeChat Work and DingTalk.
std::string MarkdownBody(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  std::string out;
  common::JsonWriter j(out);
  j.BeginObject();
  j.Key("msgtype");
  j.String("markdown");
  j.Key("markdown");
  j.BeginObject();
  for (auto [k, v] : members) {
    j.Key(k);
    j.String(v);
  }
  j.EndObject();
  j.EndObject();
  return out;
}

void Replace(std::string& s, const RE2& re, std::string_view with) { RE2::GlobalReplace(&s, re, with); }

void CollapseBlankLines(std::string& s) {
  for (size_t p; (p = s.find("\n\n\n")) != std::string::npos;) s.replace(p, 3, "\n\n");
}

std::string TrimSpace(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

Sent PostSlackMessage(const Webhook& w, std::string body) {
  auto resp = Post(w.Url, std::move(body));
  if (!resp) return {"", resp.error()};
  if (resp->status == 429) return {"", Error::Plain("slack: rate limited (received status code: 429)")};
  if (resp->status != 200) {
    return {"", Error::Plain(fmt::format("slack: received status code: {}, msg: {}", resp->status, resp->status_text))};
  }
  return {"ok", std::nullopt};
}

}  // namespace

bool IsChatURL(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  return !authority.empty() && authority.find_first_of(" \t\r\n\\") == std::string_view::npos;
}

Result<Signature> signLark(const Webhook& w, const WallClock& now) {
  int64_t t = std::chrono::duration_cast<std::chrono::seconds>(Now(now).time_since_epoch()).count();
  std::string key = fmt::format("{}\n{}", t, w.Secret);
  return Signature{Base64Encode(HmacSha256(key, "")), t};
}

Result<Signature> signDingTalk(const Webhook& w, const WallClock& now) {
  int64_t t = std::chrono::duration_cast<std::chrono::milliseconds>(Now(now).time_since_epoch()).count();
  std::string message = fmt::format("{}\n{}", t, w.Secret);
  return Signature{QueryEscape(Base64Encode(HmacSha256(w.Secret, message))), t};
}

Sent sendWechatWork(const Webhook& w, std::string_view body) {
  return PostAndCheck(w.Url, MarkdownBody({{"content", body}}), Answer::kErrcode);
}

Sent sendLark(const Webhook& w, std::string_view body, std::string_view /*remote_link*/, std::string_view title,
              std::string_view /*language*/, const WallClock& now) {
  auto sig = signLark(w, now);
  if (!sig) return {"", sig.error()};
  std::string card;
  common::JsonWriter j(card);
  j.BeginObject();
  j.Key("header");
  j.BeginObject();
  j.Key("title");
  j.BeginObject();
  j.Key("content");
  j.String(title);
  j.Key("tag");
  j.String("plain_text");
  j.EndObject();
  j.EndObject();
  j.Key("elements");
  j.BeginArray();
  j.BeginObject();
  j.Key("tag");
  j.String("div");
  j.Key("text");
  j.BeginObject();
  j.Key("tag");
  j.String("lark_md");
  j.Key("content");
  j.String(body);
  j.EndObject();
  j.EndObject();
  j.EndArray();
  j.EndObject();
  return PostAndCheck(w.Url, LarkBody(*sig, card, false), Answer::kLark);
}

Sent SendLarkCard(const Webhook& w, std::string_view card_json, const WallClock& now) {
  if (!nlohmann::json::accept(card_json)) return {"", Error::Plain("lark card: not JSON")};
  auto sig = signLark(w, now);
  if (!sig) return {"", sig.error()};
  return PostAndCheck(w.Url, LarkBody(*sig, card_json, true), Answer::kLark);
}

Sent SendDingTalkMarkdown(const Webhook& w, std::string_view title, std::string_view body, const WallClock& now) {
  auto sig = signDingTalk(w, now);
  if (!sig) return {"", sig.error()};
  std::string out = MarkdownBody({{"title", title}, {"text", body}});
  std::string url = fmt::format("{}&timestamp={}&sign={}", w.Url, sig->timestamp, sig->sign);
  return PostAndCheck(url, std::move(out), Answer::kErrcode);
}

std::string normalizeSlackText(std::string_view raw) {
  static const RE2 br("(?i)<br\\s*/?>");
  static const RE2 tag("(?is)<[^>]+>");
  std::string s(raw);
  Replace(s, br, "\n");
  Replace(s, tag, "");
  s = TrimSpace(s);
  CollapseBlankLines(s);
  return s;
}

std::string normalizeSlackBody(std::string_view text, std::string_view title) {
  if (text.empty()) return "";
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string line(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::string t = TrimSpace(title);
  if (!t.empty()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string trimmed = TrimSpace(lines[i]);
      if (trimmed.empty()) continue;
      if (trimmed == t) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += lines[i];
  }
  joined = TrimSpace(joined);
  static const RE2 bold("\\*\\*([^*]+?)\\s*\\*\\*");
  Replace(joined, bold, "*\\1*");
  CollapseBlankLines(joined);
  return joined;
}

std::string SlackMessage(std::string_view body, std::string_view title) {
  std::string cleaned = normalizeSlackBody(normalizeSlackText(body), title);
  std::string t = TrimSpace(title);
  std::string text = TrimSpace(t + "\n" + cleaned);
  std::string out;
  common::JsonWriter j(out);
  j.BeginObject();
  j.Key("text");
  j.String(text);
  if (!title.empty() && CodePoints(text) <= kSlackBlockLimit) {
    j.Key("blocks");
    j.BeginArray();
    for (const std::string& section : {"*" + t + "*", cleaned}) {
      j.BeginObject();
      j.Key("type");
      j.String("section");
      j.Key("text");
      j.BeginObject();
      j.Key("type");
      j.String("mrkdwn");
      j.Key("text");
      j.String(section);
      j.EndObject();
      j.EndObject();
    }
    j.EndArray();
  }
  j.EndObject();
  return out;
}

Sent sendSlack(const Webhook& w, std::string_view body, std::string_view title) {
  return PostSlackMessage(w, SlackMessage(body, title));
}

Sent PostSlack(const Webhook& w, std::string_view message_json) {
  if (!nlohmann::json::accept(message_json)) return {"", Error::Plain("slack message: not JSON")};
  return PostSlackMessage(w, std::string(message_json));
}

}  // namespace nurv::base

#include "platform/boot/cursor.h"

#include <spdlog/spdlog.h>

#include <atomic>

#include "common/shared_slot.h"
#include "error/nerr.h"
#include "platform/boot/event.h"

namespace nurv::platform {

namespace {

// The basic pointer: counts the failure on the event, wraps it, logs it.
class BasicPointer : public Pointer {
 public:
  explicit BasicPointer(const ClickPayload& p) : operation_(p.operation), event_(p.event), logger_(p.logger) {}
  Error ObserveError(const Error& err) override {
    if (event_) event_->IncCounter(operation_ + ".ERROR");
    return nerr::Wrap(err);
  }
  void PrintError(const Error& err) override {
    if (logger_) logger_->error(err.Text());
  }
  void Release() override {}

 private:
  std::string operation_;
  Event* event_;
  std::shared_ptr<spdlog::logger> logger_;
};

// Set at start-up, read by every request.
common::SharedSlot<PointerCreator> g_creator;

std::shared_ptr<const PointerCreator> RequestCreator() { return g_creator.Load(); }

// Operations open on this thread: (cursor, id, name), innermost last.
struct OpenOp {
  const Cursor* cursor;
  uint64_t id;
  std::string name;
};
thread_local std::vector<OpenOp> t_open;
std::atomic<uint64_t> g_next_id{1};

void Close(uint64_t id) {
  for (auto it = t_open.rbegin(); it != t_open.rend(); ++it) {
    if (it->id == id) {
      t_open.erase(std::next(it).base());
      return;
    }
  }
}

}  // namespace

void SetRequestPointerCreator(PointerCreator creator) {
  g_creator.Store(creator ? std::make_shared<const PointerCreator>(std::move(creator)) : nullptr);
}

Operation::Operation(Operation&& o) noexcept
    : pointer_(std::move(o.pointer_)), name_(std::move(o.name_)), id_(std::exchange(o.id_, 0)) {}

Operation& Operation::operator=(Operation&& o) noexcept {
  if (this != &o) {
    Release();
    pointer_ = std::move(o.pointer_);
    name_ = std::move(o.name_);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

Operation::~Operation() { Release(); }

Error Operation::ObserveError(const Error& err) { return pointer_ ? pointer_->ObserveError(err) : nerr::Wrap(err); }

void Operation::PrintError(const Error& err) {
  if (pointer_) pointer_->PrintError(err);
}

void Operation::Release() {
  if (id_) Close(id_);
  id_ = 0;
  if (pointer_) {
    auto p = std::move(pointer_);
    p->Release();
  }
}

Cursor::Cursor(std::shared_ptr<spdlog::logger> logger, std::shared_ptr<Event> event, std::string entry_name,
               std::string entry_type, PointerCreator creator)
    : logger_(std::move(logger)),
      event_(std::move(event)),
      entry_name_(std::move(entry_name)),
      entry_type_(std::move(entry_type)),
      creator_(std::move(creator)) {}

Operation Cursor::Click(std::source_location loc) { return ClickNamed(OperationName(loc.function_name())); }

Operation Cursor::ClickNamed(std::string operation) {
  ClickPayload p;
  p.start = std::chrono::steady_clock::now();
  for (auto it = t_open.rbegin(); it != t_open.rend(); ++it) {
    if (it->cursor == this) {
      p.parent = it->name;
      break;
    }
  }
  p.operation = operation;
  p.event = event_.get();
  p.logger = logger_;
  p.entry_name = entry_name_;
  p.entry_type = entry_type_;

  Operation op;
  if (creator_) {
    op.pointer_ = creator_(p);
  } else if (auto c = RequestCreator()) {
    op.pointer_ = (*c)(p);
  }
  if (!op.pointer_) op.pointer_ = std::make_unique<BasicPointer>(p);
  op.name_ = std::move(operation);
  op.id_ = g_next_id.fetch_add(1, std::memory_order_relaxed);
  t_open.push_back({this, op.id_, op.name_});
  return op;
}

void Cursor::AddField(std::string key, std::string value) {
  if (event_) event_->AddPair(key, value);
  std::lock_guard lock(mu_);
  for (auto& [k, v] : fields_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  fields_.emplace_back(std::move(key), std::move(value));
}

std::vector<std::pair<std::string, std::string>> Cursor::Fields() const {
  std::lock_guard lock(mu_);
  return fields_;
}

std::string Cursor::WithFields(std::string_view message) const {
  std::string out(message);
  std::lock_guard lock(mu_);
  for (const auto& [k, v] : fields_) {
    out.push_back(' ');
    out += k;
    out.push_back('=');
    out += v;
  }
  return out;
}

std::string OperationName(std::string_view sig) {
  // Cut the parameter list, then the return type; keep the last two names.
  size_t paren = sig.find('(');
  std::string_view name = sig.substr(0, paren);
  // A return type ends at the last space outside template brackets.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (name[i] == ' ' && depth == 0) start = i + 1;
  }
  name = name.substr(start);
  size_t last = name.rfind("::");
  if (last == std::string_view::npos || last == 0) return std::string(name);
  size_t prev = name.rfind("::", last - 1);
  return std::string(prev == std::string_view::npos ? name : name.substr(prev + 2));
}

}  // namespace nurv::platform

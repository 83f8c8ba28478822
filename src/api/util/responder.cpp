#include "api/util/responder.h"

#include <spdlog/spdlog.h>

#include "common/json_writer.h"
#include "error/nerr.h"
#include "platform/boot/event.h"

namespace nurv::api::util {

void Responder::Observe(const nurv::Error& err) {
  op_.PrintError(err);
  set_error_(nerr::Wrap(err));
}

void Responder::Defer(std::exception_ptr abort) {
  if (abort) {
    // What the handler aborted with: a coded error keeps its code; another
    // error is wrapped; anything else is a system error without a cause.
    nurv::Error err;
    try {
      std::rethrow_exception(abort);
    } catch (const nurv::Error& e) {
      err = e;
    } catch (const std::exception& e) {
      err = nurv::Error::Plain(e.what());
    } catch (...) {
      err = nerr::SysError();
    }
    nurv::Error coded = nerr::Wrap(err);
    if (auto* event = ctx_.GetEvent()) event->AddError(coded);
    set_error_(coded);
    ctx_.Logger()->error("panic occurred: {}\n{}", err.Text(), ThreadStackDump());
  }
  if (ctx_.Written()) return;
  ctx_.WriteJson(200, render_());
}

std::string ThreadStackDump() {
  StackTrace trace;
  if (auto pcs = CaptureStack(1)) {
    for (uintptr_t pc : *pcs) trace.frames.push_back(Frame{pc});
  }
  std::string out = trace.PlusV();
  if (!out.empty() && out.front() == '\n') out.erase(0, 1);
  return out;
}

std::string ErrorBody(std::string_view message) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("error");
  w.String(message);
  w.EndObject();
  return out;
}

}  // namespace nurv::api::util

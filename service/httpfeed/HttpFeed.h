#pragma once

#include <cstdint>

#include "platform/IniFile.h"
#include "service/httpfeed/FeedDocuments.h"
#include "service/httpfeed/HttpServer.h"
#include "service/runtime/Engine.h"

namespace httpfeed {

// The service's status over HTTP for the shop's monitoring: /status (JSON),
// /metrics (Prometheus) and / (a page). Read-only: no request changes anything.
// Each request copies the engine's figures under their short locks, so a load
// never waits on a reader.
class THttpFeed : public runtime::EnginePart {
 public:
  THttpFeed(runtime::TEngine& engine, uint16_t port, runtime::SessionServerOptions options);
  void Stop() override { server_.Stop(); }
  uint16_t Port() const { return server_.Port(); }

 private:
  HttpResponse Answer(std::string_view path);
  FeedSnapshot TakeSnapshot();

  runtime::TEngine& engine_;
  platform::IniFile ini_;
  HttpServer server_;
};

}  // namespace httpfeed

#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transport/StreamSockets.h"
#include "transport/tls/TlsClient.h"

// A TCP client that records what each connection was given; fails where told to.
class TFakeStreamSockets final : public TStreamSockets {
 public:
  // What one connection saw, kept after the program let go of it.
  struct TRecord {
    TSendTarget Target;
    std::chrono::milliseconds Limit{0};
    std::string Sent;
    bool ShutDown = false;
    bool Closed = false;
  };

  TStreamStatus ConnectStatus;                      // the answer to Connect
  std::map<uint16_t, TStreamStatus> ConnectByPort;  // the answer to a connect to that port
  std::function<void()> OnConnect;                  // called first in every Connect, when set
  TStreamStatus SendStatus;  // the answer to every Send (Ok: every byte sent)
  // The server's side after the report: ServerBytes bytes of its own, then its end as
  // ServerEnd says (Ok: its close; ConnectionLost: a reset). Silent: nothing ever readable.
  size_t ServerBytes = 0;
  TStreamStatus ServerEnd;
  bool ServerSilent = false;
  std::chrono::milliseconds LongestReadableWait{0};  // the longest wait Readable was asked for
  std::vector<TRecord> Connections;

  TStreamConnect Connect(const TSendTarget& target, std::chrono::milliseconds limit) override {
    if (OnConnect) OnConnect();
    Connections.push_back({target, limit, "", false, false});
    const auto port = ConnectByPort.find(target.Port);
    const TStreamStatus status = port != ConnectByPort.end() ? port->second : ConnectStatus;
    if (!status.Ok()) return {nullptr, status};
    return {std::make_unique<TConnection>(*this, Connections.size() - 1), {}};
  }

 private:
  class TConnection final : public TStreamConnection {
   public:
    TConnection(TFakeStreamSockets& owner, size_t index) : owner_(owner), index_(index) {}
    ~TConnection() override { Record().Closed = true; }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    TStreamStatus Send(std::string_view data) override {
      if (owner_.SendStatus.Ok()) Record().Sent += data;
      return owner_.SendStatus;
    }
    TStreamStatus Receive(std::span<char> buffer, size_t& received) override {
      received = std::min(buffer.size(), owner_.ServerBytes);
      owner_.ServerBytes -= received;
      return received > 0 ? TStreamStatus{} : owner_.ServerEnd;
    }
    bool Readable(std::chrono::milliseconds limit) override {
      owner_.LongestReadableWait = std::max(owner_.LongestReadableWait, limit);
      return !owner_.ServerSilent;
    }
    void ShutdownSend() override { Record().ShutDown = true; }

   private:
    TRecord& Record() { return owner_.Connections[index_]; }
    TFakeStreamSockets& owner_;
    size_t index_;
  };
};

// A TLS client whose sessions send the data in the clear on the stream they are given, after
// recording the policy. `OpenFailure` (Failure None: opens) answers Open; `Answer` (Failure
// None: sent) answers Deliver; Insecure as the policy says.
class TFakeTlsClient final : public TTlsClient {
 public:
  TDeliveryOutcome OpenFailure;
  TDeliveryOutcome Answer;
  std::map<std::string, TDeliveryOutcome> AnswerByName;  // Answer for a policy's ServerName
  std::vector<TTlsPolicy> Policies;                      // one per Open

  std::unique_ptr<TTlsSession> Open(const TTlsPolicy& policy, TDeliveryOutcome& failure) override {
    Policies.push_back(policy);
    failure = OpenFailure;
    failure.Insecure = policy.Insecure;
    if (!failure.Delivered()) return nullptr;
    const auto named = AnswerByName.find(policy.ServerName);
    return std::make_unique<TSession>(named != AnswerByName.end() ? named->second : Answer,
                                      policy.Insecure);
  }

 private:
  class TSession final : public TTlsSession {
   public:
    TSession(TDeliveryOutcome answer, bool insecure) : answer_(answer), insecure_(insecure) {}
    TDeliveryOutcome Deliver(TStreamConnection& stream, std::string_view data) override {
      TDeliveryOutcome outcome = answer_;
      outcome.Insecure = insecure_;
      if (!outcome.Delivered()) return outcome;
      const TStreamStatus sent = stream.Send(data);
      outcome.Failure = sent.Failure;
      outcome.ErrorNumber = sent.ErrorNumber;
      return outcome;
    }

   private:
    TDeliveryOutcome answer_;
    bool insecure_;
  };
};

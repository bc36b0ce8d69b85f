// Lists a server's services through gRPC server reflection.
#include <grpcpp/impl/codegen/client_context.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/impl/codegen/rpc_method.h>
#include <grpcpp/impl/codegen/sync_stream.h>

#include "qv/standin/host.hpp"
#include "qvstandin/reflection_wire.pb.h"

namespace qv::standin {

qv::Result<std::vector<std::string>> ListServicesByReflection(const std::shared_ptr<grpc::Channel>& channel) {
  namespace rw = qvstandin::reflection;
  static const char* kMethod = "/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo";
  // The call is built by hand in place of a generated stub, so the path and the streaming kind
  // must agree with the service's definition.
  grpc::internal::RpcMethod method(kMethod, grpc::internal::RpcMethod::BIDI_STREAMING, channel);
  grpc::ClientContext ctx;
  // The deadline covers the whole call: a server that goes silent ends the Read loop after 10
  // seconds.
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
  std::unique_ptr<grpc::ClientReaderWriter<rw::ServerReflectionRequest, rw::ServerReflectionResponse>> stream(
      grpc::internal::ClientReaderWriterFactory<rw::ServerReflectionRequest, rw::ServerReflectionResponse>::Create(
          channel.get(), method, &ctx));
  rw::ServerReflectionRequest req;
  req.set_list_services("*");
  if (!stream->Write(req)) return {{}, MakeError("reflection: could not send the request")};
  // Tells the server that no more requests follow, so that it can end the stream and the loop
  // below can finish.
  stream->WritesDone();
  rw::ServerReflectionResponse resp;
  std::vector<std::string> names;
  bool got = false;
  while (stream->Read(&resp)) {
    got = true;
    if (resp.has_error_response()) return {{}, MakeError("reflection: " + resp.error_response().error_message())};
    for (const auto& s : resp.list_services_response().service()) names.push_back(s.name());
  }
  // Read returns false for a normal end and for a failure alike; only the status tells them apart,
  // and on failure the names gathered are dropped.
  grpc::Status st = stream->Finish();
  if (!st.ok()) return {{}, MakeError("reflection: " + st.error_message())};
  // A stream that ended well without a response is an error, while a response listing no services
  // gives an empty list.
  if (!got) return {{}, MakeError("reflection: no answer")};
  return {names, nullptr};
}

}  // namespace qv::standin

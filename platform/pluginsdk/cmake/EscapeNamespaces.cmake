# protoc turns the proto package spire.service.private.init.v1 into the C++ namespace
# spire::service::private::init::v1, and "private" is a C++ keyword. This renames that
# namespace to private_ in the generated files. Only namespace tokens change: the proto
# package in the embedded descriptors and the gRPC method paths stay as they are.
# Usage: cmake -DFILES="a;b" -P EscapeNamespaces.cmake
foreach(f ${FILES})
  file(READ ${f} content)
  string(REPLACE "namespace private {" "namespace private_ {" content "${content}")
  string(REPLACE "::private::" "::private_::" content "${content}")
  file(WRITE ${f} "${content}")
endforeach()

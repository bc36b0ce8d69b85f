#include "quorvane/xml_codec.hpp"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace quorvane::xml {

using codec::Kind;
using codec::TypeDesc;

namespace {

qv::Err Unsupported(const TypeDesc& t) { return qv::MakeError("xml: unsupported type: " + std::string(t.name)); }

qv::Err WriteValue(const TypeDesc& t, const void* v, pugi::xml_node parent, const char* name);

qv::Err WriteScalar(const TypeDesc& t, const void* v, pugi::xml_node node) {
  switch (t.kind) {
    case Kind::kText: node.text().set(static_cast<const Text*>(v)->c_str()); return nullptr;
    case Kind::kBool: node.text().set(*static_cast<const bool*>(v) ? "true" : "false"); return nullptr;
    case Kind::kInt32: node.text().set(std::to_string(*static_cast<const int32_t*>(v)).c_str()); return nullptr;
    case Kind::kInt64: node.text().set(std::to_string(*static_cast<const int64_t*>(v)).c_str()); return nullptr;
    case Kind::kDateTime: {
      std::string s;
      if (auto err = static_cast<const DateTime*>(v)->Format(s)) return err;
      node.text().set(s.c_str());
      return nullptr;
    }
    case Kind::kAny: {
      const Any& a = *static_cast<const Any*>(v);
      if (a.is_structured()) return Unsupported(t);
      if (a.is_string()) node.text().set(a.get_ref<const std::string&>().c_str());
      else if (!a.is_null()) node.text().set(a.dump().c_str());
      return nullptr;
    }
    default: return Unsupported(t);
  }
}

qv::Err WriteRecordInto(const codec::RecordDesc& rd, const void* rec, pugi::xml_node node) {
  for (const auto& f : rd.fields) {
    const void* slot = static_cast<const char*>(rec) + f.offset;
    if (!f.type->opt_has(slot)) {
      if (f.required && f.type->elem->kind != Kind::kList) node.append_child(std::string(f.name).c_str());
      continue;
    }
    if (auto err = WriteValue(*f.type->elem, f.type->opt_get(slot), node, std::string(f.name).c_str())) return err;
  }
  return nullptr;
}

qv::Err WriteValue(const TypeDesc& t, const void* v, pugi::xml_node parent, const char* name) {
  switch (t.kind) {
    case Kind::kList: {
      size_t n = t.list_size(v);
      for (size_t i = 0; i < n; ++i)
        if (auto err = WriteValue(*t.elem, t.list_at(v, i), parent, name)) return err;
      return nullptr;
    }
    case Kind::kMap: return Unsupported(t);
    case Kind::kRecord: return WriteRecordInto(t.record(), v, parent.append_child(name));
    case Kind::kOptional: return t.opt_has(v) ? WriteValue(*t.elem, t.opt_get(v), parent, name) : nullptr;
    default: return WriteScalar(t, v, parent.append_child(name));
  }
}

qv::Err ReadValue(const TypeDesc& t, void* v, pugi::xml_node node);

qv::Err ReadScalar(const TypeDesc& t, void* v, pugi::xml_node node) {
  std::string text = node.text().get();
  switch (t.kind) {
    case Kind::kText: *static_cast<Text*>(v) = text; return nullptr;
    case Kind::kBool:
      if (text == "true" || text == "1") *static_cast<bool*>(v) = true;
      else if (text == "false" || text == "0") *static_cast<bool*>(v) = false;
      else return qv::MakeError("xml: invalid boolean \"" + text + "\"");
      return nullptr;
    case Kind::kInt32:
    case Kind::kInt64: {
      int64_t x = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), x);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size() ||
          (t.kind == Kind::kInt32 && (x < INT32_MIN || x > INT32_MAX)))
        return qv::MakeError("xml: invalid integer \"" + text + "\"");
      if (t.kind == Kind::kInt32) *static_cast<int32_t*>(v) = static_cast<int32_t>(x);
      else *static_cast<int64_t*>(v) = x;
      return nullptr;
    }
    case Kind::kDateTime: {
      auto r = DateTime::Parse(text);
      if (r.err) return r.err;
      *static_cast<DateTime*>(v) = r.value;
      return nullptr;
    }
    case Kind::kAny: *static_cast<Any*>(v) = text; return nullptr;
    default: return Unsupported(t);
  }
}

qv::Err ReadRecordFrom(const codec::RecordDesc& rd, void* rec, pugi::xml_node node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const codec::FieldDesc* f = nullptr;
    for (const auto& fd : rd.fields)
      if (fd.name == child.name()) f = &fd;
    if (!f) continue;
    void* slot = static_cast<char*>(rec) + f->offset;
    const TypeDesc& inner = *f->type->elem;
    void* value = f->type->opt_has(slot) ? const_cast<void*>(f->type->opt_get(slot)) : f->type->opt_emplace(slot, nullptr);
    if (inner.kind == Kind::kList) {
      if (auto err = ReadValue(*inner.elem, inner.list_append(value), child)) return err;
    } else if (auto err = ReadValue(inner, value, child)) {
      return err;
    }
  }
  return nullptr;
}

qv::Err ReadValue(const TypeDesc& t, void* v, pugi::xml_node node) {
  switch (t.kind) {
    case Kind::kRecord: return ReadRecordFrom(t.record(), v, node);
    case Kind::kOptional: {
      void* inner = t.opt_has(v) ? const_cast<void*>(t.opt_get(v)) : t.opt_emplace(v, nullptr);
      return ReadValue(*t.elem, inner, node);
    }
    case Kind::kList: return ReadValue(*t.elem, t.list_append(v), node);
    case Kind::kMap: return Unsupported(t);
    default: return ReadScalar(t, v, node);
  }
}

const TypeDesc& Unwrap(const TypeDesc& t) { return t.kind == Kind::kOptional ? *t.elem : t; }

}  // namespace

qv::Err Write(const TypeDesc& type, const void* value, std::string& out) {
  pugi::xml_document doc;
  const TypeDesc& t = Unwrap(type);
  const void* v = type.kind == Kind::kOptional ? (type.opt_has(value) ? type.opt_get(value) : nullptr) : value;
  if (!v) return nullptr;
  std::string root = t.kind == Kind::kRecord ? std::string(t.record().name) : std::string(t.name);
  if (auto err = WriteValue(t, v, doc, root.c_str())) return err;
  std::ostringstream s;
  doc.save(s, "", pugi::format_raw | pugi::format_no_declaration);
  out += s.str();
  return nullptr;
}

qv::Err Read(const TypeDesc& type, void* value, std::string_view text) {
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) return qv::MakeError(std::string("XML syntax error: ") + r.description());
  pugi::xml_node root = doc.document_element();
  return ReadValue(type, value, root);
}

}  // namespace quorvane::xml

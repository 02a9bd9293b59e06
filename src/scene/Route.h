#pragma once
// Route: which timer drives which interpolator, and which interpolator
// drives which node field. It carries names only; the container binds them.
#include "foundation/Object.h"
#include "foundation/String.h"

class Route : public Object {
 public:
  Route() = default;
  Route(const String& from, const String& to) : fromNode(from), toNode(to) {}
  Route(const String& from, const String& to, const String& fromFieldName, const String& toFieldName)
      : fromNode(from), toNode(to), fromField(fromFieldName), toField(toFieldName) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setFromNode(const String& s) { fromNode = s; }
  void setToNode(const String& s) { toNode = s; }
  void setFromField(const String& s) { fromField = s; }
  void setToField(const String& s) { toField = s; }
  String getFromNode() const { return fromNode; }
  String getToNode() const { return toNode; }
  String getFromField() const { return fromField; }
  String getToField() const { return toField; }

 private:
  String fromNode;
  String toNode;
  String fromField;
  String toField;
};

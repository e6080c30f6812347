#include "session/state_dump.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/scene_contract.hpp"

namespace qwel {

namespace {

using nlohmann::json;

// Whole numbers print without a fraction part ("12", not "12.0").
json number(double v) {
  if (v == 0) return 0;
  if (std::trunc(v) == v && std::abs(v) < 9e15) return static_cast<long long>(v);
  return v;
}

json elementJson(const Element& e) {
  return json{{"x", number(e.x())},
              {"y", number(e.y())},
              {"width", number(e.width())},
              {"height", number(e.height())},
              {"rotation", number(e.rotation())},
              {"rotationX", number(e.rotationX())},
              {"scaleY", number(e.scaleY())},
              {"alpha", number(e.alpha())},
              {"visible", e.visible()},
              {"pose", e.pose()},
              {"poses", e.poseCount()},
              {"tint", e.tint() ? json(*e.tint()) : json(nullptr)}};
}

}  // namespace

std::string stateJson(const GameScene& g, const Runtime& rt) {
  json j = json::object();
  j["t"] = number(microsToMillis(rt.now()));
  j["state"] = g.stateName();
  j["punteggio"] = g.punteggio;
  const auto record = g.record();
  j["record"] = record ? number(*record) : json(nullptr);
  j["numLivelli"] = g.numLivelli;
  j["rilascio"] = g.rilascio;
  j["perso"] = g.perso;
  j["pausa"] = g.pausa;
  j["DX"] = g.DX;
  j["_pausa"] = g._pausa;
  j["level"] = number(g.level());
  j["kind"] = g.pozione.pose();
  j["tentativi"] = g.tentativi;
  j["tentativiMax"] = g.tentativiMax;
  j["_logged"] = g._logged;
  j["_leadName"] = g._leadName;
  j["IOS"] = g.IOS;
  json elements = json::object();
  const Element& root = *g._top.parent();
  for (const RequiredElement& r : gameSceneContract())
    if (const Element* e = root.findPath(r.path)) elements[r.path] = elementJson(*e);
  j["elements"] = std::move(elements);
  auto label = [&](const char* name) {
    const Element& l = g._top.child(name);
    return json::array({l.child("txt").text(), l.child("txt_").text()});
  };
  j["labels"] = {{"txtPunteggio", label("txtPunteggio")}, {"txtRecord", label("txtRecord")}};
  const TweenCounts counts = rt.tweens().counts();
  j["tweens"] = {{"active", counts.active}, {"paused", counts.paused}};
  return j.dump();
}

}  // namespace qwel

/*
 * Exposes the layout, relation, painting and click widgets to the script. For each widget a
 * builder is created and given its base, then BindFields runs the type's own Fields function with
 * a visitor that forwards the members the script can hold, and methods and events are chained on
 * after that. Fields of other types are passed over silently, so a widget may declare them for
 * other users of Fields without breaking this binding.
 */
#include "shell/ui/WidgetBindings.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/math/Rect.h"
#include "engine/script/ClassBuilder.h"
#include "shell/ui/ClickPlay.h"
#include "shell/ui/FlowLayoutGroup.h"
#include "shell/ui/PaintingBoard.h"
#include "shell/ui/RectRelation.h"
#include "shell/ui/RectRelationType.h"

namespace Vestan::UI {

namespace {
// True unless a specialisation below says otherwise. The match is on the exact member type, so a
// container of shared pointers, for example, still counts as crossing.
template <class M>
struct CrossesIntoScript : std::true_type {};
// Rectangles have no script binding yet, and assets cross only as objects of their own.
template <>
struct CrossesIntoScript<Engine::Rect> : std::false_type {};
template <class T>
struct CrossesIntoScript<std::shared_ptr<T>> : std::false_type {};

// The declared fields of T that the script can hold.
template <class T>
struct ScriptFields {
  Engine::ClassBuilder<T>& builder;
  template <class M, class C>
  void operator()(std::string_view name, M C::*member) {
    // The test is made at compile time, so Field is never instantiated for a member type that is
    // ruled out.
    if constexpr (CrossesIntoScript<M>::value) builder.Field(std::string(name), member);
  }
};

// Takes the builder by reference and hands the same one back, which is why each widget below has a
// named builder and can chain its methods onto this call.
template <class T>
Engine::ClassBuilder<T>& BindFields(Engine::ClassBuilder<T>& builder) {
  ScriptFields<T> visitor{builder};
  T::Fields(visitor);
  return builder;
}

// The names of the relation types as numbers, as the script compares them.
struct RectRelationTypeNames {};
}  // namespace

void WidgetBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<FlowLayoutGroup> flow(domain, "Vestan.UI.FlowLayoutGroup");
  flow.Base<Engine::Behaviour>();
  BindFields(flow)
      .Method("Flush", &FlowLayoutGroup::Flush)
      .Method("FlushImmediate", &FlowLayoutGroup::FlushImmediate)
      .Method("UpdateLayout", &FlowLayoutGroup::UpdateLayout);

  // An empty tag type carries the names: each is a static property read from the class itself,
  // with no instance. The lambda copies the value, as the loop variable is gone by the time the
  // script reads it.
  Engine::ClassBuilder<RectRelationTypeNames> types(domain, "Vestan.UI.RectRelationType");
  for (auto [name, type] : {std::pair{"Left", RectRelationType::Left}, std::pair{"Right", RectRelationType::Right},
                            std::pair{"Top", RectRelationType::Top}, std::pair{"Bottom", RectRelationType::Bottom},
                            std::pair{"Width", RectRelationType::Width}, std::pair{"Height", RectRelationType::Height}})
    types.StaticProperty(name, [type = type] { return type; });

  Engine::ClassBuilder<RectRelation> relation(domain, "Vestan.UI.RectRelation");
  relation.Base<Engine::Behaviour>();
  BindFields(relation)
      .Method("StartRelation", &RectRelation::StartRelation)
      .Method("UpdateRelation", &RectRelation::UpdateRelation);

  Engine::ClassBuilder<PaintingBoard> board(domain, "Vestan.UI.PaintingBoard");
  board.Base<Engine::Behaviour>();
  BindFields(board)
      .Event("handlePainted", &PaintingBoard::handlePainted)
      .Method("Erase", &PaintingBoard::Erase)
      .Method("AddPoint", &PaintingBoard::AddPoint);

  Engine::ClassBuilder<ClickPlay> click(domain, "Vestan.UI.ClickPlay");
  click.Base<Engine::Behaviour>();
  // The script calls PlayEnd without arguments; the lambda supplies the null that the C++ method
  // takes.
  BindFields(click).Method("Play", &ClickPlay::Play).Method("PlayEnd", [](ClickPlay& self) { self.PlayEnd(nullptr); });
}

}  // namespace Vestan::UI

// Switches the "state" of the animation state machine beside it (the cat's mouth and body).
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"

namespace pet {

class ChangeAnimation : public eng::Component {
 public:
  eng::Weak<eng::Animator> m_animatior;
  bool isCharacter = false;

  static void describe(eng::Describe<ChangeAnimation>& d) {
    d.field("isCharacter", &ChangeAnimation::isCharacter)
        .state("m_animatior", &ChangeAnimation::m_animatior)
        .op("ChangeAnim", &ChangeAnimation::ChangeAnim);
  }
  void Awake() override { refresh(); }
  void OnEnable() override { refresh(); }
  /// Sets the animator's integer "state".
  void ChangeAnim(int animation) {
    if (auto* a = m_animatior.get()) a->SetInteger("state", animation);
  }

 private:
  void refresh() {
    m_animatior = gameObject().GetComponent<eng::Animator>();
    if (isCharacter) ChangeAnim(1);
  }
};

}  // namespace pet

// A short line over the house that pops up, stays a moment and fades (a level reached, a gift).
#pragma once

#include <string>

#include "platform/ui/Ui.h"

namespace pet {

/// Shown by code with its two lines; hides itself `seconds` later. It sits on an object kept
/// active, with the picture on `card` (hidden between lines).
class Notice : public eng::Component {
 public:
  eng::Weak<eng::GameObject> card;
  eng::Weak<eng::Text> title;
  eng::Weak<eng::Text> line;
  eng::Weak<eng::CanvasGroup> fade;
  float seconds = 3;

  static void describe(eng::Describe<Notice>& d);
  void Start() override;
  void Update() override;
  /// Shows the two lines (the second may be empty) from now on. A line with a number in it names
  /// its catalog text with %s where the number stands ("Level %s!"), else "".
  void Show(const std::string& first, const std::string& firstFormat, const std::string& second,
            const std::string& secondFormat = "");
  void Hide();
  bool showing() const { return left_ > 0; }

 private:
  float total() const;
  void pose();
  float left_ = 0;
};

}  // namespace pet

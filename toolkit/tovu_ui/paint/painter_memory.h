#pragma once

#include <memory>

namespace tovu_ui::paint {

// What painting keeps from frame to frame: the border rings it built, by their boxes, and the
// lists it fills every frame, kept so that a warm frame allocates none. Made when first painted
// with; one per context (or per caller painting frames of its own).
class PainterMemory {
 public:
  struct Lists;  // in frame_painter/parts.h

  PainterMemory();
  ~PainterMemory();
  PainterMemory(PainterMemory&&) noexcept;
  PainterMemory& operator=(PainterMemory&&) noexcept;

  Lists& lists();

 private:
  std::unique_ptr<Lists> lists_;
};

}  // namespace tovu_ui::paint

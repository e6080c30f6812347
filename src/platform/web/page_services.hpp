// What the page does for the game's services: Web Share (with the picture
// when the browser can share files, else the text, else the clipboard and a
// toast), the clipboard's text, and the picture loader (the browser fetches and
// decodes the picture). Each answer comes back through the page later, on
// the one thread, and is completed at the runtime's present instant.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "seams/picture.hpp"
#include "seams/services.hpp"

namespace qwel::web {

class WebShareSheet final : public ShareSheet {
 public:
  bool isGenericShareAvailable() const override { return true; }  // the clipboard at the least
  std::shared_ptr<ShareRequest> shareGeneric(std::string_view subject, std::string_view message, bool option,
                                             const Picture& picture, double anchorX, double anchorY) override;
  // The page's answer: the promise of the share (or the copy) settled.
  void settled(int id);

 private:
  int next_ = 1;
  std::map<int, std::shared_ptr<PostableShareRequest>> open_;
};

// Puts text on the clipboard; false when the page cannot.
bool copyToClipboard(std::string_view text);

class PagePictureLoader final : public PictureLoader {
 public:
  void load(std::string_view path, std::function<void(const Picture&)> onComplete) override;
  // The page decoded load id: rgba holds width x height pixels, or nothing when it failed.
  void arrived(int id, int width, int height, const std::uint8_t* rgba);
  // Completes what arrived since the last call; once a frame, so a load never completes inside its request.
  void poll();

 private:
  struct Load {
    std::string path;
    std::function<void(const Picture&)> onComplete;
    std::optional<Picture> picture;
    bool done = false;
  };
  int next_ = 1;
  std::map<int, Load> loads_;
};

}  // namespace qwel::web

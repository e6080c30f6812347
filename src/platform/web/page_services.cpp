#include "platform/web/page_services.hpp"

#include "platform/png/png_file.hpp"
#include "platform/web/page.hpp"

namespace qwel::web {

namespace {
// "/img.png", the game's name for an asset, is assets/img.png beside the page.
std::string assetUrl(std::string_view path) { return "assets/" + std::string(path.substr(path.starts_with('/') ? 1 : 0)); }
}  // namespace

std::shared_ptr<ShareRequest> WebShareSheet::shareGeneric(std::string_view subject, std::string_view message, bool,
                                                          const Picture& picture, double, double) {
  auto request = std::make_shared<PostableShareRequest>();
  const int id = next_++;
  open_[id] = request;
  // The asset is fetched by its address; a blank picture is encoded here.
  std::optional<std::string> png;
  if (picture.isBlank() && picture.rgba)
    png = png::encodeStoredPng(png::Image{picture.width, picture.height, *picture.rgba});
  const std::string url = picture.isBlank() ? std::string() : assetUrl(picture.source);
  page::share(id, std::string(subject), std::string(message), url.empty() ? nullptr : &url, png ? &*png : nullptr);
  return request;
}

void WebShareSheet::settled(int id) {
  const auto it = open_.find(id);
  if (it == open_.end()) return;
  const std::shared_ptr<PostableShareRequest> request = std::move(it->second);
  open_.erase(it);
  request->post();
}

bool copyToClipboard(std::string_view text) { return page::copy(std::string(text)); }

void PagePictureLoader::load(std::string_view path, std::function<void(const Picture&)> onComplete) {
  const int id = next_++;
  loads_[id] = Load{std::string(path), std::move(onComplete), std::nullopt, false};
  const std::string url = assetUrl(path);
  page::loadPicture(id, url);
}

void PagePictureLoader::arrived(int id, int width, int height, const std::uint8_t* rgba) {
  const auto it = loads_.find(id);
  if (it == loads_.end()) return;
  it->second.done = true;
  if (rgba == nullptr || width <= 0 || height <= 0) return;  // a failed load completes nothing
  Picture p;
  p.width = width;
  p.height = height;
  p.source = it->second.path;
  p.rgba = std::make_shared<const std::vector<std::uint8_t>>(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  it->second.picture = std::move(p);
}

void PagePictureLoader::poll() {
  for (auto it = loads_.begin(); it != loads_.end();) {
    if (!it->second.done) {
      ++it;
      continue;
    }
    Load load = std::move(it->second);
    it = loads_.erase(it);
    if (load.picture && load.onComplete) load.onComplete(*load.picture);
  }
}

}  // namespace qwel::web

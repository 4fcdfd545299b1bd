#include "host/web/page_services.hpp"

#include <algorithm>
#include <cstdio>

#include "host/capture_files.hpp"

namespace qolt {

namespace {
// Along one direction: the picture's own size where the page's is a whole multiple of it (the
// page stretches it with hard pixel edges), else the page's size (the picture is scaled here,
// crisply: sharp blocks, blended seams).
int made_size(int picture, int page) { return page > 0 && page % picture != 0 ? page : picture; }

}  // namespace

void PageServices::wait(Nanos duration) {
  // Whole milliseconds, rounded up: a sleep that ends short of the moment asked for is followed
  // by another wake, which costs the page far more than the machine's millisecond behind real
  // time (a refresh up to that much early counts as due). 0 only gives the page its turn.
  const Nanos ms = (duration + 999'999) / 1'000'000;
  page::sleep_ms(static_cast<int>(ms > 100 ? 100 : ms));
}

bool PageServices::next_event(HostEvent& out) {
  if (waiting_.empty()) {
    page::PageEvent e;
    while (page::next_event(e)) {
      HostEvent h;
      if (e.focus_lost) {
        h.kind = HostEvent::Kind::focus_lost;
        h.pause = e.hidden;
      } else if (e.click) {
        h.kind = HostEvent::Kind::click;
      } else {
        h.kind = HostEvent::Kind::key;
        h.stroke = stroke_for_dom_key(e.key);
      }
      waiting_.push_back(std::move(h));
    }
    if (joystick_ && page::now() - last_pad_read_ >= pad_interval) {
      last_pad_read_ = page::now();
      read_pads();
    }
    // The picture's size on the page changed: it is drawn again for it.
    const int layouts = page::output_size().layouts;
    if (layouts != told_layouts_) {
      told_layouts_ = layouts;
      HostEvent h;
      h.kind = HostEvent::Kind::redraw;
      waiting_.push_back(h);
    }
  }
  if (waiting_.empty()) return false;
  out = std::move(waiting_.front());
  waiting_.pop_front();
  return true;
}

void PageServices::read_pads() {
  page::PadState read[page::max_pads];
  const int n = page::read_gamepads(read);
  // A pad that is gone lets go of everything.
  for (auto it = pads_.begin(); it != pads_.end();) {
    const bool still = std::any_of(read, read + n, [&](const page::PadState& p) { return p.id == it->first; });
    if (still) {
      ++it;
      continue;
    }
    HostEvent h;
    h.kind = HostEvent::Kind::pad_gone;
    h.pad_id = it->first;
    waiting_.push_back(h);
    it = pads_.erase(it);
  }
  for (int i = 0; i < n; ++i) {
    const page::PadState& p = read[i];
    const PadControls& c = p.controls;
    auto known = std::find_if(pads_.begin(), pads_.end(), [&](const auto& k) { return k.first == p.id; });
    const bool fresh = known == pads_.end();
    if (!fresh && known->second == c) continue;
    HostEvent h;
    h.kind = HostEvent::Kind::pad;
    h.pad_id = p.id;
    h.pad = c;
    h.pad_before = fresh ? PadControls{} : known->second;
    waiting_.push_back(h);
    if (fresh) {
      pads_.emplace_back(p.id, c);
    } else {
      known->second = c;
    }
  }
}

bool PageServices::present(const Picture& picture, RowBand changed, bool whole) {
  const page::OutputSize size = page::output_size();
  if (size.layouts != layouts_) whole = true;
  layouts_ = size.layouts;
  const int w = picture.width();
  const int h = picture.height();
  const int out_w = made_size(w, size.width);
  const int out_h = made_size(h, size.height);
  if (whole) {
    changed = {0, h};
    scaler_.forget();
  }
  const std::uint32_t* shown = picture.pixels();
  RowBand rows = changed;
  if (out_w != w || out_h != h) {
    scaled_.resize(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h));
    rows = scaler_.scale(picture.pixels(), w, h, scaled_.data(), out_w, out_w, out_h, changed.first, changed.last);
    shown = scaled_.data();
  }
  if (rows.empty()) return true;
  // Until the first real picture the page tells whether it is still all black (its test
  // waits for the first picture).
  const bool blank = !saw_picture_ && picture.all_black();
  saw_picture_ = saw_picture_ || !blank;
  page::present(reinterpret_cast<const std::uint8_t*>(shown), out_w, out_h, rows.first, rows.last, blank);
  return true;
}

std::string PageServices::save_picture(const IndexedImage& image) {
  // An indexed PNG named by the date and time, as the window saves it (the browser makes the
  // name free in the downloads folder).
  const std::string name = capture_file_name(page::local_time());
  page::download_picture(image, name);
  return "SAVED " + name;
}

bool PageServices::store_state(const std::string& slot, const std::string& bytes, std::string* where, std::string* error) {
  if (where) *where = "the browser's storage (" + slot + ")";
  if (page::store_state(slot, bytes)) return true;
  if (error) *error = "cannot save in the browser's storage (" + slot + "): the browser refused (full, or turned off)";
  return false;
}

bool PageServices::fetch_state(const std::string& slot, std::string& bytes, std::string* where, std::string* error) {
  if (where) *where = "the browser's storage (" + slot + ")";
  if (error) error->clear();
  const int n = page::fetch_state(slot, bytes);
  if (n == -2 && error) *error = "cannot load the browser's storage (" + slot + "): it could not be read";
  return n >= 0;
}

void PageServices::sound(const SoundEntry& entry) {
  page::sound(static_cast<double>(entry.start) / 1e6, static_cast<double>(entry.duration) / 1e6, entry.frequency);
}

}  // namespace qolt

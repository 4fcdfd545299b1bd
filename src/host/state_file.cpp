#include "host/state_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "host/fnv1a.hpp"
#include "host/script_words.hpp"
#include "host/state_fit.hpp"
#include "host/state_schema.hpp"

namespace qolt {

namespace {

using namespace state_schema;

constexpr char magic[8] = {'Q', 'O', 'L', 'T', 'S', 'A', 'V', 'E'};
constexpr std::size_t header_bytes = sizeof magic + 4 + 4 + 8 + 8;

// Covers the payload alone; the header's own fields are checked one by one in decode_state.
std::uint64_t checksum_of(std::string_view bytes) { return fnv1a(fnv_offset, bytes.data(), bytes.size()); }

// Writes every field of the schema as it stands.
class Writer {
 public:
  static constexpr bool reads = false;
  std::string out;

  template <typename F, typename T>
  void number(Label, const F& field, Wire<T>, std::type_identity_t<T>, std::type_identity_t<T>, float = 0) {
    put(static_cast<T>(field));
  }
  void flag(Label, bool field) { out.push_back(field ? 1 : 0); }
  void text(Label, const std::string& field, std::size_t) {
    put(static_cast<std::uint32_t>(field.size()));
    out += field;
  }
  void bytes(const void* data, std::size_t n) { out.append(static_cast<const char*>(data), n); }
  template <typename Seq, typename F>
  void sequence(Label, const Seq& seq, std::size_t, F&& walk_element) {
    put(static_cast<std::uint32_t>(seq.size()));
    for (const auto& e : seq) walk_element(*this, e);
  }
  template <typename Rule>
  void check(const char*, Rule&&) {}

 private:
  template <typename T>
  void put(T v) {
    if constexpr (std::is_floating_point_v<T>) {
      using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
      Bits b;
      std::memcpy(&b, &v, sizeof b);
      put(b);
    } else {
      const auto u = static_cast<std::make_unsigned_t<T>>(v);
      for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>(static_cast<std::uint8_t>(u >> (8 * i))));
    }
  }
};

// The fewest bytes an element of a sequence takes (its texts and sequences empty): a count is
// judged against the bytes left before anything is made for it.
class Measure {
 public:
  static constexpr bool reads = false;
  std::size_t bytes_needed = 0;

  template <typename F, typename T>
  void number(Label, const F&, Wire<T>, std::type_identity_t<T>, std::type_identity_t<T>, float = 0) {
    bytes_needed += sizeof(T);
  }
  void flag(Label, bool) { bytes_needed += 1; }
  void text(Label, const std::string&, std::size_t) { bytes_needed += 4; }
  void bytes(const void*, std::size_t n) { bytes_needed += n; }
  template <typename Seq, typename F>
  void sequence(Label, const Seq&, std::size_t, F&&) {
    bytes_needed += 4;
  }
  template <typename Rule>
  void check(const char*, Rule&&) {}
};

// Reads every field of the schema, checking each against its range; the first fault stops it
// and says what was wrong.
class Reader {
 public:
  static constexpr bool reads = true;
  explicit Reader(std::string_view in) : in_(in) {}
  std::string fault;
  bool ok() const { return fault.empty(); }
  bool at_end() const { return at_ == in_.size(); }

  template <typename F, typename T>
  void number(Label what, F& field, Wire<T>, std::type_identity_t<T> low, std::type_identity_t<T> high, float step = 0) {
    const T v = get<T>();
    if (!ok()) return;
    bool fits = v >= low && v <= high;
    if constexpr (std::is_floating_point_v<T>) {
      if (fits && step > 0) fits = std::fmod(v, static_cast<T>(step)) == 0;
    }
    if (!fits) fail(what.text() + " out of range");
    field = static_cast<F>(v);
  }
  void flag(Label what, bool& field) {
    const std::uint8_t v = get<std::uint8_t>();
    if (v > 1) fail(what.text() + " holds " + std::to_string(v));
    field = v == 1;
  }
  void text(Label what, std::string& field, std::size_t most) {
    const std::uint32_t n = get<std::uint32_t>();
    if (!ok()) return;
    if (n > most) return fail(what.text() + " holds a text of " + std::to_string(n) + " bytes");
    if (!take(n)) return;
    field.assign(in_.data() + at_, n);
    at_ += n;
  }
  void bytes(void* data, std::size_t n) {
    if (!take(n)) return;
    std::memcpy(data, in_.data() + at_, n);
    at_ += n;
  }
  template <typename Seq, typename F>
  void sequence(Label what, Seq& seq, std::size_t most, F&& walk_element) {
    const std::uint32_t n = get<std::uint32_t>();
    if (!ok()) return;
    Measure least;
    typename Seq::value_type probe{};
    walk_element(least, probe);
    if (n > most) return fail(std::to_string(n) + " " + what.text());
    if (static_cast<std::uint64_t>(n) * least.bytes_needed > in_.size() - at_)
      return fail(std::to_string(n) + " " + what.text() + ", more than the rest of it holds");
    seq.resize(n);
    for (auto& e : seq) {
      walk_element(*this, e);
      if (!ok()) return;
    }
  }
  template <typename Rule>
  void check(const char* what, Rule&& rule) {
    if (ok() && !rule()) fail(what);
  }

 private:
  void fail(const std::string& what) {
    if (fault.empty()) fault = what;
  }
  bool take(std::size_t n) {
    if (!ok()) return false;
    if (in_.size() - at_ < n) {
      fail("it ends too soon");
      return false;
    }
    return true;
  }
  template <typename T>
  T get() {
    if constexpr (std::is_floating_point_v<T>) {
      using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
      const Bits b = get<Bits>();
      T v;
      std::memcpy(&v, &b, sizeof v);
      return v;
    } else {
      if (!take(sizeof(T))) return 0;
      using U = std::make_unsigned_t<T>;
      U u = 0;
      for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | static_cast<U>(static_cast<U>(static_cast<std::uint8_t>(in_[at_++])) << (8 * i)));
      return static_cast<T>(u);
    }
  }

  std::string_view in_;
  std::size_t at_ = 0;
};

StateVerdict refusal(StateRefusal why, std::string detail = {}, std::uint32_t version = 0) {
  return StateVerdict{why, std::move(detail), version};
}

}  // namespace

std::string encode_state(const SavedMoment& m) {
  Writer w;
  Nanos moment = m.moment;
  walk_moment(w, moment, *m.keyframe, m.inputs);
  return state_file_with_body(w.out);
}

std::string state_file_with_body(std::string_view body) {
  Writer file;
  file.bytes(magic, sizeof magic);
  const FileHeader h{state_file_version, 0, body.size(), checksum_of(body)};
  walk_header(file, h);
  file.out += body;
  return std::move(file.out);
}

namespace {

// RetroArch keeps a core's state in a container of its own: "RASTATE", a version byte, then
// blocks of a four-letter name, a 32-bit length and their bytes (four-byte aligned); the core's
// state is the "MEM " block. Empty when there is none.
std::string_view frontend_container_state(std::string_view bytes) {
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const std::string_view name = bytes.substr(at, 4);
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{static_cast<unsigned char>(bytes[at + 4 + static_cast<std::size_t>(i)])} << (8 * i);
    at += 8;
    if (length > bytes.size() - at) return {};
    if (name == "MEM ") return bytes.substr(at, length);
    if (name == "END ") return {};
    at += (static_cast<std::size_t>(length) + 3) & ~std::size_t{3};
  }
  return {};
}

}  // namespace

StateVerdict decode_state(std::string_view bytes, SavedMoment& out) {
  if (bytes.starts_with(std::string_view("RASTATE", 7))) {
    bytes = frontend_container_state(bytes);
    if (bytes.empty()) return refusal(StateRefusal::not_a_state);
  }
  // What the file is, then whether it is whole (its length and checksum), and only then which
  // QOLT made it: junk that happens to begin as a save state is damaged, not newer.
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
    return refusal(StateRefusal::not_a_state);
  if (bytes.size() < header_bytes) return refusal(StateRefusal::cut_short);
  Reader head(bytes.substr(sizeof magic, header_bytes - sizeof magic));
  FileHeader h;
  walk_header(head, h);
  const std::uint64_t body_bytes = bytes.size() - header_bytes;
  if (h.length > max_state_file_bytes) return refusal(StateRefusal::damaged, "its header gives no state's length");
  if (h.length > body_bytes) return refusal(StateRefusal::cut_short);
  // A frontend's padding may follow the end, behind its mark; nothing else may.
  if (h.length < body_bytes && !bytes.substr(header_bytes + h.length).starts_with(state_padding_mark))
    return refusal(StateRefusal::damaged, "it has bytes after its end");
  const std::string_view payload = bytes.substr(header_bytes, h.length);
  if (checksum_of(payload) != h.checksum) return refusal(StateRefusal::damaged, "its checksum does not match");
  if (h.version > state_file_version) return refusal(StateRefusal::newer, {}, h.version);
  if (h.version == 0) return refusal(StateRefusal::invalid, "its version is 0");
  if (h.version < oldest_state_file_version) return refusal(StateRefusal::older, {}, h.version);
  if (h.flags != 0) return refusal(StateRefusal::invalid, "its header's flags are " + std::to_string(h.flags));

  Reader r(payload);
  auto k = std::make_shared<Keyframe>();
  SavedMoment m;
  walk_moment(r, m.moment, *k, m.inputs);
  if (r.ok() && !r.at_end()) return refusal(StateRefusal::invalid, "there are bytes after its end");
  if (!r.ok()) return refusal(StateRefusal::invalid, r.fault);
  if (std::string misfit = state_misfit(*k); !misfit.empty()) return refusal(StateRefusal::invalid, misfit);
  m.keyframe = std::move(k);
  out = std::move(m);
  return {};
}

bool decode_state(std::string_view bytes, SavedMoment& moment, std::string* error) {
  const StateVerdict v = decode_state(bytes, moment);
  if (!v.accepted() && error) *error = state_refusal_message(v);
  return v.accepted();
}

std::string state_refusal_note(StateRefusal refusal) {
  switch (refusal) {
    case StateRefusal::none: return "";
    case StateRefusal::nothing_saved: return "NOTHING SAVED YET";
    case StateRefusal::unreadable: return "CANNOT READ THE SAVE STATE";
    case StateRefusal::not_a_state: return "NOT A SAVE STATE";
    case StateRefusal::cut_short: return "SAVE STATE CUT SHORT";
    case StateRefusal::damaged: return "SAVE STATE DAMAGED";
    case StateRefusal::newer: return "SAVE STATE OF A NEWER QOLT";
    case StateRefusal::older: return "SAVE STATE OF AN OLDER QOLT";
    case StateRefusal::invalid: return "SAVE STATE NOT VALID";
  }
  return "SAVE STATE NOT VALID";
}

std::string state_refusal_message(const StateVerdict& v) {
  const std::string reads = "this one reads versions " + std::to_string(oldest_state_file_version) + " to " +
                            std::to_string(state_file_version);
  switch (v.refusal) {
    case StateRefusal::none: return "";
    case StateRefusal::nothing_saved: return "nothing is saved there yet";
    case StateRefusal::unreadable: return v.detail;
    case StateRefusal::not_a_state: return "not a QOLT save state";
    case StateRefusal::cut_short: return "the save state is cut short";
    case StateRefusal::damaged: return "the save state is damaged (" + v.detail + ")";
    case StateRefusal::newer:
      return "the save state was made by a newer QOLT (version " + std::to_string(v.version) + "; " + reads + ")";
    case StateRefusal::older:
      return "the save state was made by an older QOLT (version " + std::to_string(v.version) + "; " + reads + ")";
    case StateRefusal::invalid: return "the save state is not valid: " + v.detail;
  }
  return "the save state is not valid";
}

// Only names the directory and does not create it. Both variables count only as absolute paths;
// with neither, the result is empty.
std::string default_state_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/qolt";
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  return std::string(home) + "/.local/share/qolt";
}

namespace {

// What a save may not be written over, in a few words.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Where a save named `path` goes: the name itself when nothing or a regular file is there, or
// the regular file a link there leads to (the link stays). False, with what stands there, for
// anything else: a save replaces only a file.
bool save_target(const std::string& path, std::string& target, std::string& blocked_by) {
  struct stat st {};
  target = path;
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;  // not there yet: made (or told) below
  if (!S_ISLNK(st.st_mode)) {
    blocked_by = kind_of(st.st_mode);
    return false;
  }
  if (::stat(path.c_str(), &st) != 0) {
    blocked_by = errno == ELOOP ? "a loop of links" : "a link that leads to nothing";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    blocked_by = std::string("a link to ") + kind_of(st.st_mode);
    return false;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    blocked_by = std::string("a link that cannot be followed (") + std::strerror(errno) + ")";
    return false;
  }
  target = real;
  std::free(real);
  return true;
}

// A temporary file a save made beside `target` and never renamed (the program was killed
// while it saved): the target's name, a dot and mkstemp's six letters and digits.
bool is_temporary_of(const std::string& name, const std::string& target_name) {
  if (name.size() != target_name.size() + 7 || name.compare(0, target_name.size(), target_name) != 0 ||
      name[target_name.size()] != '.')
    return false;
  for (std::size_t i = target_name.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the temporaries that earlier saves of `target` left behind. A save holds a lock on
// its temporary while it writes it, and one that is less than a minute old may be one that is
// only being made: both are left to the save they belong to.
void remove_stale_temporaries(const std::string& target) {
  const std::filesystem::path t(target);
  const std::string folder = t.has_parent_path() ? t.parent_path().string() : ".";
  const std::string name = t.filename().string();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_of(entry->d_name, name)) continue;
    const std::string temp = folder + "/" + entry->d_name;
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat open_st {}, named_st {};
    if (::fstat(fd, &open_st) == 0 && S_ISREG(open_st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        open_st.st_mtime < std::time(nullptr) - 60 && ::lstat(temp.c_str(), &named_st) == 0 &&
        named_st.st_dev == open_st.st_dev && named_st.st_ino == open_st.st_ino)
      ::unlink(temp.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// After the rename the folder is synced too, so that a power cut keeps the new file under its
// name. (A folder that cannot be synced still holds the file: nothing to tell.)
void sync_folder_of(const std::string& target) {
  const std::filesystem::path t(target);
  const std::string folder = t.has_parent_path() ? t.parent_path().string() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string save_blocked_by(const std::string& path) {
  std::string target, blocked_by;
  return save_target(path, target, blocked_by) ? std::string() : blocked_by;
}

bool write_file_replacing(const std::string& path, const std::string& bytes, std::string* error) {
  std::string target, blocked_by;
  if (!save_target(path, target, blocked_by)) {
    if (error) *error = "cannot save " + printable_name(path) + ": it is " + blocked_by + ", not a file to save over";
    return false;
  }
  remove_stale_temporaries(target);
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = "cannot save " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  // Held while the file is written: another save of the same file sees that it is not stale.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  std::size_t done = 0;
  int why = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (why == 0 && ::fsync(fd) != 0 && errno != EINVAL) why = errno;
  // The file gets the usual permissions rather than mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (why == 0 && ::fchmod(fd, 0666 & ~mask) != 0) why = errno;
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && std::rename(temp.c_str(), target.c_str()) != 0) why = errno;
  if (why != 0) {
    std::remove(temp.c_str());
    if (error) *error = "cannot save " + printable_name(path) + ": " + std::strerror(why);
    return false;
  }
  sync_folder_of(target);
  return true;
}

bool read_whole_file(const std::string& path, std::size_t limit, std::string& bytes, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = "cannot load " + printable_name(path) + ": " + std::strerror(errno);
    return false;
  }
  // Tested before opening and allocating: opening a named pipe could block, and the size decides
  // how much memory is taken. A symbolic link to a regular file is accepted, as stat follows it.
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
    if (error)
      *error = "cannot load " + printable_name(path) + ": not a save state (not a regular file of at most " +
               std::to_string(limit >> 20) + " MiB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
  // A file that shrank since the stat fails the read, and one that grew still has a byte to peek
  // at; both are refused. An empty file passes here and is then refused by decode_state for its
  // missing magic.
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF) {
    if (error) *error = "cannot load " + printable_name(path) + ": it could not be read whole";
    return false;
  }
  return true;
}

bool write_state_file(const std::string& path, const SavedMoment& moment, std::string* error) {
  const std::string bytes = encode_state(moment);
  // Every state written loads: one the loader would refuse is a fault of this program, told
  // rather than left for the player to find when loading.
  SavedMoment again;
  if (const StateVerdict v = decode_state(bytes, again); !v.accepted()) {
    if (error) *error = "cannot save " + printable_name(path) + ": this QOLT would not load it (" + state_refusal_message(v) + ")";
    return false;
  }
  return write_file_replacing(path, bytes, error);
}

StateVerdict load_state_file(const std::string& path, SavedMoment& moment) {
  std::string bytes, error;
  if (!read_whole_file(path, max_state_file_bytes, bytes, &error)) return StateVerdict{StateRefusal::unreadable, error};
  return decode_state(bytes, moment);
}

std::string state_file_refusal_message(const std::string& path, const StateVerdict& verdict) {
  // An unreadable file's detail names it already.
  if (verdict.refusal == StateRefusal::unreadable) return verdict.detail;
  return "cannot load " + printable_name(path) + ": " + state_refusal_message(verdict);
}

bool read_state_file(const std::string& path, SavedMoment& moment, std::string* error) {
  const StateVerdict v = load_state_file(path, moment);
  if (!v.accepted() && error) *error = state_file_refusal_message(path, v);
  return v.accepted();
}

}  // namespace qolt

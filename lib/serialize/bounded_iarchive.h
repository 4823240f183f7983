// Boost's text and binary input archives with one change: a count or a
// string length that the rest of the input cannot hold is refused before
// anything is allocated for it. Boost's own archives resize first and read
// after, so a few damaged bytes could ask for gigabytes.
#pragma once

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/archive_input_unordered_map.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/nvp.hpp>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <unordered_map>

namespace pixlib {
namespace detail {

/// The whole input of a load, held in memory so that what is left of it is
/// always known.
class LoadBuffer : public std::streambuf {
public:
  explicit LoadBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    setg(&bytes_[0], &bytes_[0], &bytes_[0] + bytes_.size());
  }
  /// Throws boost::archive::archive_exception unless `count` items of at
  /// least a byte each could still follow.
  void require(std::uintmax_t count) const {
    if (count > static_cast<std::uintmax_t>(egptr() - gptr()))
      throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
  }

private:
  std::string bytes_;
};

// Constructed before the Boost bases, whose constructors already read.
struct LoadBudget {
  explicit LoadBudget(const LoadBuffer &buffer) : budget(buffer) {}
  const LoadBuffer &budget;
};

class BoundedTextIArchive : private LoadBudget, public boost::archive::text_iarchive_impl<BoundedTextIArchive> {
  using Base = boost::archive::text_iarchive_impl<BoundedTextIArchive>;

public:
  BoundedTextIArchive(std::istream &in, const LoadBuffer &buffer) : LoadBudget(buffer), Base(in, 0) { init(); }

  /// A bucket count is a size hint, not a count of what follows.
  void loadHint(boost::serialization::collection_size_type &hint) { Base::load_override(hint); }

private:
  friend class boost::archive::detail::interface_iarchive<BoundedTextIArchive>;
  friend class boost::archive::basic_text_iarchive<BoundedTextIArchive>;
  friend class boost::archive::load_access;

  using Base::load;
  void load(std::string &s);

  template <class T> void load_override(T &t) { Base::load_override(t); }
  void load_override(boost::serialization::collection_size_type &count) {
    Base::load_override(count);
    budget.require(count);
  }
};

class BoundedBinaryIArchive
    : private LoadBudget,
      public boost::archive::binary_iarchive_impl<BoundedBinaryIArchive, std::istream::char_type,
                                                  std::istream::traits_type> {
  using Base =
      boost::archive::binary_iarchive_impl<BoundedBinaryIArchive, std::istream::char_type, std::istream::traits_type>;

public:
  BoundedBinaryIArchive(std::istream &in, const LoadBuffer &buffer) : LoadBudget(buffer), Base(in, 0) { init(0); }

  /// A bucket count is a size hint, not a count of what follows.
  void loadHint(boost::serialization::collection_size_type &hint) { Base::load_override(hint); }

private:
  friend class boost::archive::detail::interface_iarchive<BoundedBinaryIArchive>;
  friend class boost::archive::basic_binary_iarchive<BoundedBinaryIArchive>;
  friend class boost::archive::basic_binary_iprimitive<BoundedBinaryIArchive, std::istream::char_type,
                                                       std::istream::traits_type>;
  friend class boost::archive::load_access;

  using Base::load;
  void load(std::string &s);
  // A byte other than 0 or 1 would be a bool with undefined behaviour.
  void load(bool &b);

  template <class T> void load_override(T &t) { Base::load_override(t); }
  void load_override(boost::serialization::collection_size_type &count) {
    Base::load_override(count);
    budget.require(count);
  }
};

// Boost's loader rehashes to the stored bucket count before reading a single
// item; here the count of items that did pass the check bounds it.
template <class Archive, class Map> void loadUnorderedMap(Archive &ar, Map &map) {
  boost::serialization::collection_size_type count;
  boost::serialization::collection_size_type buckets;
  boost::serialization::item_version_type itemVersion(0);
  ar >> boost::serialization::make_nvp("count", count);
  ar.loadHint(buckets);
  if (boost::serialization::library_version_type(3) < ar.get_library_version())
    ar >> boost::serialization::make_nvp("item_version", itemVersion);
  map.clear();
  map.rehash(std::min<std::size_t>(buckets, count));
  boost::serialization::stl::archive_input_unordered_map<Archive, Map> loadItem;
  for (std::size_t i = 0; i < count; ++i)
    loadItem(ar, map, itemVersion);
}

// Found by argument-dependent lookup, and preferred to Boost's own as the
// more specialised overload.
template <class K, class V, class H, class E, class A>
void load(BoundedTextIArchive &ar, std::unordered_map<K, V, H, E, A> &map, const unsigned int) {
  loadUnorderedMap(ar, map);
}
template <class K, class V, class H, class E, class A>
void load(BoundedBinaryIArchive &ar, std::unordered_map<K, V, H, E, A> &map, const unsigned int) {
  loadUnorderedMap(ar, map);
}

} // namespace detail
} // namespace pixlib

BOOST_SERIALIZATION_REGISTER_ARCHIVE(pixlib::detail::BoundedTextIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(pixlib::detail::BoundedBinaryIArchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(pixlib::detail::BoundedBinaryIArchive)

#include "bounded_iarchive.h"

// Boost builds its archive templates only for its own archives; the ones
// derived here get theirs from the implementation files.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>

namespace boost {
namespace archive {
template class detail::archive_serializer_map<pixlib::detail::BoundedTextIArchive>;
template class basic_text_iarchive<pixlib::detail::BoundedTextIArchive>;
template class text_iarchive_impl<pixlib::detail::BoundedTextIArchive>;
template class detail::archive_serializer_map<pixlib::detail::BoundedBinaryIArchive>;
template class basic_binary_iarchive<pixlib::detail::BoundedBinaryIArchive>;
template class basic_binary_iprimitive<pixlib::detail::BoundedBinaryIArchive, std::istream::char_type,
                                       std::istream::traits_type>;
} // namespace archive
} // namespace boost

namespace pixlib {
namespace detail {

namespace {
[[noreturn]] void damaged() {
  throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
}
} // namespace

void BoundedTextIArchive::load(std::string &s) {
  std::size_t size;
  Base::load(size);
  is.get(); // the blank between the length and the bytes
  budget.require(size);
  s.resize(size);
  // A file cut inside its last string must not load as that string padded.
  if (size > 0 && !is.read(&s[0], static_cast<std::streamsize>(size)))
    damaged();
}

void BoundedBinaryIArchive::load(std::string &s) {
  std::size_t size;
  Base::load(size);
  budget.require(size);
  s.resize(size);
  if (size > 0)
    load_binary(&s[0], size);
}

void BoundedBinaryIArchive::load(bool &b) {
  unsigned char byte;
  load_binary(&byte, 1);
  if (byte > 1)
    damaged();
  b = byte == 1;
}

} // namespace detail
} // namespace pixlib

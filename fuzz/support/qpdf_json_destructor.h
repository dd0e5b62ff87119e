// Put in front of the PDF layer's sources in the fuzz build only (clang 14, C++20).
// qpdf's JSON.hh keeps a std::vector<JSON> inside a class nested in JSON and gives that class
// a defaulted virtual destructor. Clang 14 instantiates the vector's constexpr (C++20)
// destructor right there, while JSON is still incomplete, and fails; g++ waits until it is
// needed. Declaring the destructor of std::vector<JSON> as a specialisation of its own before
// the header, and defining it after, keeps clang from instantiating it early. The body is
// libstdc++'s own destructor of a vector (the storage is freed by its base).
#pragma once

#include <vector>

#if !defined(__clang__) || !defined(__GLIBCXX__) || defined(_GLIBCXX_SANITIZE_VECTOR)
#error "only for clang with libstdc++ (and without its vector annotations)"
#endif

class JSON;

template <>
constexpr std::vector<JSON, std::allocator<JSON>>::~vector() noexcept;

#include <qpdf/JSON.hh>

template <>
constexpr std::vector<JSON, std::allocator<JSON>>::~vector() noexcept {
    std::_Destroy(this->_M_impl._M_start, this->_M_impl._M_finish, this->_M_get_Tp_allocator());
}

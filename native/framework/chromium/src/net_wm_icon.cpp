/*
 * Decodes each PNG with a loader of its own and appends the result to one list, so the images lie
 * back to back in the order given.
 */
#include "net_wm_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace weft::chromium {

namespace {

void append(GdkPixbuf* p, std::vector<unsigned long>& out) {
  // The loop below reads 8-bit RGB or RGBA; other layouts add nothing, not even a size.
  if (gdk_pixbuf_get_colorspace(p) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(p) != 8) return;
  const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
  const int channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
  const bool alpha = gdk_pixbuf_get_has_alpha(p);
  const guchar* pixels = gdk_pixbuf_read_pixels(p);
  out.push_back(static_cast<unsigned long>(w));
  out.push_back(static_cast<unsigned long>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar* px = pixels + y * stride + x * channels;
      unsigned long a = alpha ? px[3] : 0xff;
      // Opaque red, bytes ff 00 00, becomes 0xffff0000.
      out.push_back(a << 24 | static_cast<unsigned long>(px[0]) << 16 | static_cast<unsigned long>(px[1]) << 8 | px[2]);
    }
}

}  // namespace

std::vector<unsigned long> net_wm_icon(const std::vector<std::string>& png_images) {
  std::vector<unsigned long> out;
  for (const std::string& image : png_images) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr);
    // Close comes first in the condition so that it runs even after a failed write; it also
    // reports a truncated image.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    if (GdkPixbuf* p = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) append(p, out);
    // The pixbuf belongs to the loader, so it is read before this.
    g_object_unref(loader);
  }
  return out;
}

}  // namespace weft::chromium

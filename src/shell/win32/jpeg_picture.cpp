#include "shell/win32/jpeg_picture.h"

#include <limits>
#include <objbase.h>
#include <wincodec.h>

namespace tevrin::win {
namespace {

// Releases a COM interface at the end of its scope.
template <typename T> struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (p != nullptr)
            p->Release();
    }
    T** put() { return &p; }
    T* operator->() const { return p; }
};

// COM for the calls of this thread; one already set up (in either model)
// serves as well.
struct ComScope {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComScope() = default;
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

JpegPicture failed(const char* step, HRESULT result)
{
    char code[16];
    wsprintfA(code, "%08lX", static_cast<unsigned long>(result));
    JpegPicture picture;
    picture.error = std::string(step) + " failed (0x" + code + ")";
    return picture;
}

} // namespace

JpegPicture decodeJpeg(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > std::numeric_limits<DWORD>::max())
        return failed("reading the picture", E_INVALIDARG);
    const ComScope com;
    Com<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()));
    if (FAILED(hr))
        return failed("starting the imaging component", hr);
    Com<IWICStream> stream;
    hr = factory->CreateStream(stream.put());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)),
                                          static_cast<DWORD>(size));
    if (FAILED(hr))
        return failed("reading the picture", hr);
    // The JPEG decoder itself, not whichever decoder the bytes ask for.
    Com<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.put());
    if (SUCCEEDED(hr))
        hr = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand);
    if (FAILED(hr))
        return failed("decoding the JPEG file", hr);
    Com<IWICBitmapFrameDecode> frame;
    hr = decoder->GetFrame(0, frame.put());
    if (FAILED(hr))
        return failed("decoding the JPEG file", hr);
    Com<IWICFormatConverter> converter;
    hr = factory->CreateFormatConverter(converter.put());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
    if (FAILED(hr))
        return failed("converting the picture", hr);
    UINT width = 0;
    UINT height = 0;
    hr = converter->GetSize(&width, &height);
    if (FAILED(hr) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return failed("reading the picture's size", FAILED(hr) ? hr : E_INVALIDARG);
    JpegPicture picture;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    hr = converter->CopyPixels(nullptr, width * 4, width * height * 4,
                               reinterpret_cast<BYTE*>(picture.pixels.data()));
    if (FAILED(hr))
        return failed("decoding the JPEG file", hr);
    // BGRx in memory is 0x??RRGGBB read as a little-endian word.
    for (std::uint32_t& pixel : picture.pixels)
        pixel &= 0x00FFFFFF;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    return picture;
}

} // namespace tevrin::win

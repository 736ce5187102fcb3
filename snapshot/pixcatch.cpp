// The library's project unit: the product DLL.

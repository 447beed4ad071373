function g = daytime_grid(dh, nr, nh)
  % E (3.2 MHz, 110 km) and F2 (8 MHz, 280 km) Chapman layers in every column.
  hk = (0:nh - 1)' * dh;
  zE = (hk - 110) / 10;  zF = (hk - 280) / 50;
  f2 = 3.2^2 * exp(1 - zE - exp(-zE)) + 8^2 * exp(1 - zF - exp(-zF));
  g = repmat(sqrt(f2), 1, nr);
end

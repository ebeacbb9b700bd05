program p;

function Max(a, b: Integer): Integer;
begin
  if a > b then Result := a else Result := b;
end;

function Relations(a, b: Variant): String;
begin
  Result := '';
  if a < b then Result := Result + '<';
  if a <= b then Result := Result + 'L';
  if a = b then Result := Result + '=';
  if a <> b then Result := Result + '#';
  if a >= b then Result := Result + 'G';
  if a > b then Result := Result + '>';
end;

var i, s: Integer;
begin
  s := 0;
  for i := 1 to 20 do s := s + Max(i mod 13, i mod 7);
  Print(s);
  Print(Max(-5, -7));
  Print(Relations(1, 2));
  Print(Relations(2, 2));
  Print(Relations(3, 2));
  Print(Relations('abc', 'abd'));
  Print(Relations(2.5, 2));
end.

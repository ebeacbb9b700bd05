program p;
{ Find as the test of an If, again and again with the same text: each
  answer decides the If, the position reaches the variable whichever way it
  goes, a sum of positions grows past the 32-bit integers, and a change of
  the duplicates rule or of the order is followed at once }
var L: TStringList; i, k, c, misses: Integer;
begin
  L := L.Create;
  L.Sorted := True;
  for i := 0 to 9 do L.Add('line' + IntToStr(10 + i));
  c := 2147483640;
  misses := 0;
  for i := 1 to 2 do if L.Find('line15', k) then c := c + k else misses := misses + 1;
  Out(c);
  Out(misses);
  for i := 1 to 3 do if L.Find('line155', k) then c := c + 100 else misses := misses + k;
  Out(misses);
  L.Duplicates := dupAccept;
  for i := 1 to 3 do L.Add('line15');
  for i := 1 to 2 do if L.Find('line15', k) then Out(k);
  L.Duplicates := dupIgnore;
  for i := 1 to 2 do if L.Find('line15', k) then Out(k);
  for i := 1 to 2 do if L.Find('line19', k) then Out(k) else Out(-k);
  L.Exchange(0, 12);
  for i := 1 to 2 do if L.Find('line19', k) then Out(k) else Out(-k);
  L.Free;
end.
